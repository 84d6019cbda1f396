#include "engine/automation/automation_item.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/chunks/byte_order.h"
#include "base/err/exception.h"

namespace {

using dsp::sampler::automation_container;
using dsp::sampler::automation_item;

automation_item ranged(float minimum, float maximum, uint32_t flags = 0, float curve = 0.0f) {
    automation_item item;
    item.minimum = minimum;
    item.maximum = maximum;
    item.flags = flags;
    item.curve = curve;
    return item;
}

TEST(AutomationItem, ForwardMappingThroughRangeInversionAndCurve) {
    const float cc64 = 64.0f * 0.007874016f;
    struct row {
        const char* what;
        automation_item item;
        float x, expected;
    };
    const row rows[] = {
        {"range 0.2..0.8", ranged(0.2f, 0.8f), cc64, 0.50236f},
        {"no range scaling", ranged(0.2f, 0.8f, automation_item::flag_no_range_scaling), cc64, 0.50394f},
        {"inverted", ranged(0.2f, 0.8f, automation_item::flag_invert), cc64, 0.49764f},
        {"no range scaling clamps below", ranged(0.2f, 0.8f, automation_item::flag_no_range_scaling), 0.1f, 0.2f},
        {"curve -1", ranged(0.0f, 1.0f, 0, -1.0f), 0.5f, 0.25f},
        {"curve +1 asymmetric", ranged(0.0f, 1.0f, 0, 1.0f), 0.5f, 0.70711f},
        {"curve +1 symmetric", ranged(0.0f, 1.0f, automation_item::flag_symmetric_curve, 1.0f), 0.5f, 0.75f},
        {"curve -1 symmetric stays a power", ranged(0.0f, 1.0f, automation_item::flag_symmetric_curve, -1.0f), 0.5f,
         0.25f},
        {"source above 1 held", ranged(0.0f, 1.0f), 3.0f, 1.0f},
        {"not a number reads 0", ranged(0.2f, 0.8f), std::nanf(""), 0.2f},
    };
    for (const row& r : rows) EXPECT_NEAR(r.item.map_forward(r.x), r.expected, 1e-5f) << r.what;
}

TEST(AutomationItem, InverseMappingGivesBackTheSource) {
    const automation_item items[] = {
        ranged(0.2f, 0.8f),
        ranged(0.2f, 0.8f, automation_item::flag_invert, 2.0f),
        ranged(0.0f, 1.0f, automation_item::flag_symmetric_curve, 1.0f),
        ranged(0.0f, 1.0f, automation_item::flag_symmetric_curve | automation_item::flag_invert, -3.0f),
        ranged(0.0f, 1.0f, automation_item::flag_no_range_scaling, -1.0f),
    };
    for (const automation_item& item : items)
        for (float x : {0.0f, 0.1f, 0.5f, 0.9f, 1.0f})
            EXPECT_NEAR(item.map_inverse(item.map_forward(x)), x, 1e-4f) << item.flags << " curve " << item.curve;
}

automation_item request(int32_t kind, int32_t source = 0, float value = 0.0f) {
    automation_item r;
    r.kind = kind;
    r.target_type = automation_item::target_layer_value;
    r.parameter = 3;
    r.source_number = source;
    r.value = value;
    r.minimum = 0.25f;
    r.maximum = 0.75f;
    return r;
}

TEST(AutomationContainer, AssigningReplacesTheKindAndKeepsTheTargetsSettings) {
    automation_container c;
    c.apply_command(request(automation_container::assign_midi, 7));
    c.apply_command(request(automation_container::set_minimum, 0, 0.4f));
    c.apply_command(request(automation_container::assign_midi, 11));
    c.apply_command(request(automation_container::assign_host, 2));
    ASSERT_EQ(c.items().size(), 2u);
    // Sorted by source number: host 2, then MIDI 11; both carry the minimum set before.
    EXPECT_EQ(c.items()[0].kind, automation_item::kind_host);
    EXPECT_EQ(c.items()[0].source_number, 2);
    EXPECT_EQ(c.items()[1].kind, automation_item::kind_midi);
    EXPECT_EQ(c.items()[1].source_number, 11);
    EXPECT_FLOAT_EQ(c.items()[1].minimum, 0.4f);
    EXPECT_FLOAT_EQ(c.items()[0].minimum, 0.4f);
    EXPECT_NE(c.items()[0].id, c.items()[1].id);
}

TEST(AutomationContainer, ALearnBecomesAnAssignmentOfTheNextSourceOfItsKind) {
    automation_container c;
    c.apply_command(request(automation_container::learn_midi));
    ASSERT_EQ(c.pending_learns().size(), 1u);
    c.store_source_value(automation_item::kind_host, 5, 0.5f); // another kind: still waiting
    EXPECT_TRUE(c.items().empty());
    c.store_source_value(automation_item::kind_midi, 74, 0.5f);
    ASSERT_EQ(c.items().size(), 1u);
    EXPECT_EQ(c.items()[0].source_number, 74);
    EXPECT_TRUE(c.pending_learns().empty());
    EXPECT_FLOAT_EQ(c.get_source_value(automation_item::kind_midi, 74), 0.5f);
    EXPECT_FLOAT_EQ(c.get_source_value(automation_item::kind_midi, 75), automation_container::no_value);
    EXPECT_FLOAT_EQ(c.get_source_value(9, 500), automation_container::no_value);

    // A second learn request of the same target toggles it off.
    c.apply_command(request(automation_container::learn_host));
    c.apply_command(request(automation_container::learn_host));
    EXPECT_TRUE(c.pending_learns().empty());
}

TEST(AutomationContainer, EditsOfATarget) {
    automation_container c;
    c.apply_command(request(automation_container::assign_midi, 1));
    c.apply_command(request(automation_container::assign_custom, 3));
    auto& items = c.items();

    c.apply_command(request(automation_container::toggle_bypass));
    EXPECT_TRUE(items[0].has_flag(automation_item::flag_bypass));
    EXPECT_TRUE(items[1].has_flag(automation_item::flag_bypass));
    c.apply_command(request(automation_container::toggle_bypass));
    EXPECT_FALSE(items[0].has_flag(automation_item::flag_bypass));

    struct curve_row {
        int32_t code;
        float amount;
    };
    for (const curve_row r : {curve_row{0, 0.0f}, curve_row{0x13, 3.0f}, curve_row{0x02, -2.0f}, curve_row{0x11, 1.0f}}) {
        c.apply_command(request(automation_container::set_curve, r.code));
        EXPECT_FLOAT_EQ(items[0].curve, r.amount) << r.code;
    }
    c.apply_command(request(automation_container::curve_symmetric));
    EXPECT_TRUE(items[1].has_flag(automation_item::flag_symmetric_curve));
    c.apply_command(request(automation_container::toggle_range_scaling));
    EXPECT_TRUE(items[0].has_flag(automation_item::flag_no_range_scaling));
    c.apply_command(request(automation_container::reset_range));
    EXPECT_FLOAT_EQ(items[0].minimum, 0.0f);
    EXPECT_FLOAT_EQ(items[0].maximum, 1.0f);

    c.apply_command(request(automation_container::remove_custom));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, automation_item::kind_midi);
    c.apply_command(request(99)); // unknown codes change nothing
    EXPECT_EQ(items.size(), 1u);
    c.apply_command(request(automation_container::remove_target));
    EXPECT_TRUE(items.empty());
}

} // namespace

namespace {

dsp::sampler::automation_item stored_item(int32_t source, int32_t target, int32_t section) {
    dsp::sampler::automation_item item;
    item.kind = dsp::sampler::automation_item::kind_midi;
    item.source_number = source;
    item.target_type = target;
    item.section_id = section;
    item.address = 3;
    item.group_id = -4;
    item.parameter = -1;
    item.minimum = 0.25f;
    item.maximum = 0.75f;
    item.flags = 0x6;
    item.value = 0.5f;
    item.curve = -2.0f;
    return item;
}

chunks::chunk payload_of(const std::string& framed) {
    const uint64_t size = framed.size() - 8;
    auto* data = new memory::heap_data(size, reinterpret_cast<const uint8_t*>(framed.data()) + 8, size);
    return chunks::chunk(chunks::load_tag(reinterpret_cast<const uint8_t*>(framed.data())), data);
}

} // namespace

TEST(AutomationContainer, ChunkHoldsItemsAndSourceValuesAndReadsBack) {
    using dsp::sampler::automation_container;
    automation_container items;
    items.add(stored_item(7, dsp::sampler::automation_item::target_section_parameter, 12));
    items.add(stored_item(9, dsp::sampler::automation_item::target_custom_control, 0));
    items.store_source_value(dsp::sampler::automation_item::kind_custom, 127, 0.125f);
    std::string out;
    EXPECT_EQ(items.write_chunk(out), 1664u + 2u * 128u);
    EXPECT_EQ(out.substr(0, 4), "auct");

    automation_container back;
    back.read_chunk(payload_of(out));
    ASSERT_EQ(back.items().size(), 2u);
    const auto& first = back.items()[0];
    EXPECT_EQ(first.section_id, 12);
    EXPECT_EQ(first.group_id, -4);
    EXPECT_EQ(first.parameter, -1);
    EXPECT_EQ(first.flags, 0x6u);
    EXPECT_FLOAT_EQ(first.curve, -2.0f);
    EXPECT_FLOAT_EQ(back.get_source_value(dsp::sampler::automation_item::kind_custom, 127), 0.125f);
    EXPECT_FLOAT_EQ(back.get_source_value(dsp::sampler::automation_item::kind_host, 0), automation_container::no_value);

    std::string filtered;
    items.write_chunk(filtered, [](const dsp::sampler::automation_item& i) { return i.section_id == 12; });
    EXPECT_EQ(filtered.size(), 1664u + 128u);
}

TEST(AutomationContainer, DamagedChunksAreRefusedAndChangeNothing) {
    using dsp::sampler::automation_container;
    automation_container items;
    items.add(stored_item(7, dsp::sampler::automation_item::target_section_parameter, 12));
    std::string good;
    items.write_chunk(good);
    std::string newer = good, counted = good;
    chunks::write_be32(reinterpret_cast<uint8_t*>(newer.data()) + 8, 2002);
    chunks::write_be32(reinterpret_cast<uint8_t*>(counted.data()) + 12, 0x40000000);
    std::string other = good;
    other.replace(0, 4, "ladc");
    const std::pair<std::string, const char*> rows[] = {
        {newer, "automation chunk! newer version needed!"},
        {counted, "automation chunk size is corrupt!"},
        {good.substr(0, good.size() - 1), "automation chunk size is corrupt!"},
        {good.substr(0, 12), "automation chunk size is corrupt!"},
        {other, "not a valid automation chunk!"},
    };
    for (const auto& [bytes, message] : rows) {
        automation_container target;
        target.add(stored_item(1, dsp::sampler::automation_item::target_zone, 1));
        try {
            target.read_chunk(payload_of(bytes));
            ADD_FAILURE() << message;
        } catch (const err::exception& e) {
            EXPECT_STREQ(e.what(), message);
        }
        EXPECT_EQ(target.items().size(), 1u);
    }
}
