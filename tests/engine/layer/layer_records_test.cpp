// The layer's quick-edit page as one "qept" chunk: 128 "cccr" custom-control records and the
// automation of layer values and custom controls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/chunks/byte_order.h"
#include "base/err/exception.h"
#include "base/memory/data.h"
#include "engine/layer/layer_audio.h"

namespace {

using dsp::sampler::automation_container;
using dsp::sampler::automation_item;
using dsp::sampler::layer_audio;

automation_item item(int32_t kind, int32_t source, int32_t target_type, int32_t parameter) {
    automation_item i;
    i.kind = kind;
    i.source_number = source;
    i.target_type = target_type;
    i.parameter = parameter;
    return i;
}

std::string quick_edit_bytes(const layer_audio& layer) {
    std::string bytes(layer.get_quick_edit_chunk_size(), '\0');
    if (!layer.write_quick_edit_chunk(bytes.data(), bytes.size())) bytes.clear();
    return bytes;
}

// The chunk as a reader is handed it: tag and payload.
chunks::chunk as_chunk(const std::string& bytes) {
    auto* data = new memory::heap_data(bytes.size() - 8, bytes.size() - 8);
    std::memcpy(data->get_mutable_data(), bytes.data() + 8, bytes.size() - 8);
    return chunks::chunk(chunks::load_tag(reinterpret_cast<const uint8_t*>(bytes.data())), memory::data_ptr(data));
}

uint32_t word_at(const std::string& bytes, std::size_t at) {
    return chunks::read_be32(reinterpret_cast<const uint8_t*>(bytes.data()) + at);
}
void put_word(std::string& bytes, std::size_t at, uint32_t value) {
    chunks::write_be32(reinterpret_cast<uint8_t*>(bytes.data()) + at, value);
}

// A layer with named, coloured and noted controls, and one item of each target type that
// the chunk holds (9 and 10) and one it leaves out (8).
void set_up_source(layer_audio& layer) {
    layer.set_custom_control_name(0, "filter attack");
    layer.set_custom_control_name(7, "x");
    layer.set_custom_control_name(127, "last");
    layer.set_custom_control_note(5, 64);
    automation_item colour;
    colour.kind = 15;
    colour.source_number = 3;
    colour.parameter = 9;
    layer.apply_automation_item(colour);
    layer.set_custom_control_value(4, 0.75f);
    automation_container items;
    items.add(item(automation_item::kind_host, 1, automation_item::target_layer_value, 0));
    items.add(item(automation_item::kind_midi, 74, automation_item::target_custom_control, 4));
    items.add(item(automation_item::kind_midi, 11, automation_item::target_section_parameter, 2));
    layer.set_automation(items);
}

std::vector<int32_t> target_types(const layer_audio& layer) {
    std::vector<int32_t> out;
    const automation_container items = layer.get_automation();
    for (const automation_item& i : items.items()) out.push_back(i.target_type * 1000 + i.source_number);
    return out;
}

TEST(QuickEditChunk, RoundTripWithExactSizes) {
    layer_audio source("source", 0);
    set_up_source(source);
    const std::string bytes = quick_edit_bytes(source);
    ASSERT_FALSE(bytes.empty());

    // Two automation items of 128 bytes behind the 1664-byte container header.
    std::size_t cccr_total = 0;
    for (int32_t i = 0; i < layer_audio::custom_control_count; ++i)
        cccr_total += 80 + source.get_custom_control(i).name.size();
    const std::size_t auct = 1664 + 2 * 128;
    EXPECT_EQ(bytes.size(), 128 + cccr_total + auct);
    EXPECT_EQ(bytes.substr(0, 4), "qept");
    EXPECT_EQ(word_at(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(word_at(bytes, 8), 1100u);
    EXPECT_EQ(word_at(bytes, 12), 128u);
    EXPECT_EQ(bytes.substr(128, 4), "cccr");
    EXPECT_EQ(word_at(bytes, 132), 72u + std::strlen("filter attack"));
    EXPECT_EQ(word_at(bytes, 136), 1000u);
    EXPECT_EQ(bytes.substr(128 + cccr_total, 4), "auct");

    layer_audio target("target", 0);
    target.set_custom_control_value(4, 0.25f);
    target.set_custom_control_value(0, 0.5f);
    automation_container own;
    own.add(item(automation_item::kind_host, 3, automation_item::target_custom_control, 9));
    own.add(item(automation_item::kind_host, 5, automation_item::target_section_parameter, 1));
    target.set_automation(own);
    target.read_quick_edit_chunk(as_chunk(bytes));

    for (int32_t i = 0; i < layer_audio::custom_control_count; ++i) {
        const auto& a = source.get_custom_control(i);
        const auto& b = target.get_custom_control(i);
        EXPECT_EQ(b.name, a.name) << i;
        EXPECT_EQ(b.note, a.note) << i;
        EXPECT_EQ(b.colour, a.colour) << i;
        EXPECT_EQ(b.send_note, a.send_note) << i;
        EXPECT_EQ(b.flags, a.flags) << i;
    }
    EXPECT_EQ(target.get_custom_control(9).colour, 3);
    // Values stay the reading layer's own.
    EXPECT_EQ(target.get_custom_control(4).value, 0.25f);
    EXPECT_EQ(target.get_custom_control(0).value, 0.5f);
    // Its custom-control item went; its section item stays; the chunk's two came in.
    std::vector<int32_t> types = target_types(target);
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, (std::vector<int32_t>{8005, 9001, 10074}));
    // Written again, the chunk is the same.
    EXPECT_EQ(quick_edit_bytes(target).size(), bytes.size());
}

TEST(QuickEditChunk, ACapacityOneShortWritesNothing) {
    layer_audio source("source", 0);
    set_up_source(source);
    const std::size_t size = source.get_quick_edit_chunk_size();
    std::string buffer(size, '\xAB');
    EXPECT_FALSE(source.write_quick_edit_chunk(buffer.data(), size - 1));
    EXPECT_EQ(buffer, std::string(size, '\xAB'));
}

// Chunks edited by hand: without "auct", with a record of another version, with broken
// sub-chunk sizes; and the refused ones.
TEST(QuickEditChunk, EditedChunksReadSafely) {
    layer_audio source("source", 0);
    set_up_source(source);
    const std::string whole = quick_edit_bytes(source);
    const std::size_t first_cccr = 128;
    const std::size_t cccr_end = whole.find("auct", first_cccr);
    ASSERT_NE(cccr_end, std::string::npos);

    const auto fresh_target = [] {
        auto layer = std::make_unique<layer_audio>("target", 0);
        automation_container own;
        own.add(item(automation_item::kind_host, 3, automation_item::target_custom_control, 9));
        layer->set_automation(own);
        return layer;
    };

    {
        // No "auct": the automation stays as it was.
        std::string cut = whole.substr(0, cccr_end);
        put_word(cut, 4, uint32_t(cut.size() - 8));
        auto target = fresh_target();
        target->read_quick_edit_chunk(as_chunk(cut));
        EXPECT_EQ(target_types(*target), (std::vector<int32_t>{10003}));
        EXPECT_EQ(target->get_custom_control(0).name, "filter attack");
    }
    {
        // Control 0's record of another version is passed over, not read as a default.
        std::string other = whole;
        put_word(other, first_cccr + 8, 999);
        auto target = fresh_target();
        target->set_custom_control_name(0, "kept");
        target->read_quick_edit_chunk(as_chunk(other));
        EXPECT_EQ(target->get_custom_control(0).name, "kept");
        EXPECT_EQ(target->get_custom_control(127).name, "last");
    }
    for (const uint32_t size_word : {0xFFFFFFFFu, 0x7FFFFFFFu, uint32_t(whole.size())}) {
        // A record reaching past the end ends the walk: nothing behind it is read.
        std::string broken = whole;
        put_word(broken, first_cccr + 4, size_word);
        auto target = fresh_target();
        target->read_quick_edit_chunk(as_chunk(broken));
        EXPECT_EQ(target->get_custom_control(0).name, "cust. knob 1") << size_word;
        EXPECT_EQ(target_types(*target), (std::vector<int32_t>{10003})) << size_word;
    }

    struct refused {
        const char* tag;
        uint32_t version;
        const char* message;
    };
    const refused rows[] = {{"qepx", 1100, "quick edit presets chunk is not valid!"},
                            {"qept", 1101, "version of quick edit presets chunk is not valid!"}};
    for (const refused& r : rows) {
        std::string bad = whole;
        bad.replace(0, 4, r.tag);
        put_word(bad, 8, r.version);
        auto target = fresh_target();
        try {
            target->read_quick_edit_chunk(as_chunk(bad));
            ADD_FAILURE() << r.message;
        } catch (const err::exception& e) {
            EXPECT_STREQ(e.what(), r.message);
        }
        EXPECT_EQ(target->get_custom_control(0).name, "cust. knob 1") << "nothing changed";
    }
}

} // namespace
