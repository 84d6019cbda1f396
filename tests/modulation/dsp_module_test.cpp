#include "modulation/dsp_module.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "fx/core/chunk_bytes.h"
#include "modulation/dsp_module_list.h"
#include "modulation/media_synchronization.h"
#include "modulation/test_modules.h"

using namespace dsp::sampler;
using fx_test::bytes;
using fx_test::chunk_of;
using fx_test::saved;
using fx_test::word_at;
using module_test::test_module;

namespace {

uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

// A 'dsmd' of the test type, spelled out.
bytes dsmd_bytes(int32_t type_id, int32_t data_version, int32_t id, const std::string& name, uint32_t flags,
                 float time_ms, int32_t mode, const std::string& preset = "", uint32_t container = 1000) {
    fx_test::writer w;
    w.tag("dsmd").word(uint32_t(104 + 16 + preset.size() - 8)).word(container).word(uint32_t(type_id));
    w.word(uint32_t(data_version)).word(uint32_t(id)).word(uint32_t(name.size())).text(name).zeros(64 - name.size());
    w.word(flags).word(bits(time_ms)).word(uint32_t(mode)).strn(preset);
    return w.out;
}

} // namespace

TEST(dsmd_chunk, exact_bytes_of_a_saved_module) {
    test_module m("GLIDE # 2", 5, module_open | module_restart_per_note);
    m.time_ms = 250.0f;
    m.mode = 3;
    m.set_preset_url("slow glide");
    EXPECT_EQ(m.get_chunk_size(), 104u + 16u + 10u);
    const bytes b = saved(m);
    EXPECT_EQ(b, dsmd_bytes(2, 1001, 5, "GLIDE # 2", 10, 250.0f, 3, "slow glide"));
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "dsmd");
    EXPECT_EQ(word_at(b, 4), 122u);
    EXPECT_EQ(word_at(b, 8), 1000u);
    EXPECT_EQ(word_at(b, 12), 2u);
    EXPECT_EQ(word_at(b, 16), 1001u);
    EXPECT_EQ(word_at(b, 20), 5u);
    EXPECT_EQ(word_at(b, 24), 9u);
    EXPECT_EQ(word_at(b, 92), 10u);
    EXPECT_EQ(std::string(b.begin() + 104, b.begin() + 108), "strn");
    EXPECT_EQ(word_at(b, 112), 0u);
    EXPECT_EQ(word_at(b, 116), 10u);
}

TEST(dsmd_chunk, round_trip_and_a_buffer_too_small) {
    test_module m("LFO # 1", 3, module_off | module_selected);
    m.time_ms = -12.5f;
    m.mode = 7;
    m.set_preset_url("wobble");
    const auto back = test_module::create(chunk_of(saved(m)), nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(saved(*back), saved(m));
    EXPECT_EQ(back->get_display_name(), "LFO # 1");
    EXPECT_EQ(back->get_preset_url(), "wobble");

    bytes small(m.get_chunk_size() - 1, 0xCD);
    EXPECT_FALSE(m.save_chunk(small.data(), uint32_t(small.size())));
    EXPECT_EQ(small, bytes(small.size(), 0xCD));
}

TEST(dsmd_chunk, a_display_name_is_cut_to_31_bytes) {
    const std::string forty(40, 'x');
    test_module m(forty, 1, 0);
    const bytes b = saved(m);
    EXPECT_EQ(word_at(b, 24), 31u);
    const auto back = test_module::create(chunk_of(b), nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->get_display_name(), forty.substr(0, 31));
}

TEST(dsmd_chunk, factories_refuse_what_they_cannot_read) {
    struct row {
        const char* what;
        bytes chunk;
    };
    bytes truncated = dsmd_bytes(2, 1001, 1, "a", 0, 1.0f, 0);
    truncated.resize(100);
    fx_test::writer w; // a length word that claims the payload
    w.tag("dsmd").word(96).word(1000).word(2).word(1001);
    for (const row& r : {row{"newer data version", dsmd_bytes(2, 1002, 1, "a", 0, 1.0f, 0)},
                         row{"container version 999", dsmd_bytes(2, 1001, 1, "a", 0, 1.0f, 0, "", 999)},
                         row{"payload cut short", truncated}, row{"header only", w.out}}) {
        const bytes& b = r.chunk;
        const chunks::chunk c(chunks::load_tag(b.data()),
                              chunk_test::exact_buffer(bytes(b.begin() + 8, b.end())));
        EXPECT_EQ(test_module::create(c, nullptr), nullptr) << r.what;
    }
    // An older data version is read.
    EXPECT_NE(test_module::create(chunk_of(dsmd_bytes(2, 1000, 1, "a", 0, 1.0f, 0)), nullptr), nullptr);
}

TEST(dsmd_chunk, a_preset_keeps_identity_and_rack_state) {
    media_synchronization clock;
    test_module target("GLIDE # 1", 4, module_off | module_open | module_restart_per_note, &clock);
    target.set_sample_rate(48000.0f);
    test_module preset("other name", 99, module_selected, nullptr);
    preset.time_ms = 777.0f;
    preset.mode = 2;
    preset.set_preset_url("fast");

    target.load_chunk(chunk_of(saved(preset)));
    EXPECT_EQ(target.time_ms, 777.0f);
    EXPECT_EQ(target.mode, 2);
    EXPECT_EQ(target.get_preset_url(), "fast");
    EXPECT_EQ(target.get_display_name(), "GLIDE # 1");
    EXPECT_EQ(target.get_module_id(), 4);
    EXPECT_EQ(target.get_sample_rate(), 48000.0f);
    // Off and open stay; restart per note comes from the preset (clear there).
    EXPECT_EQ(target.get_flags(), uint32_t(module_off | module_open));
    EXPECT_EQ(target.get_clock(), &clock);
}

TEST(dsmd_chunk, a_preset_of_another_type_or_version_changes_nothing) {
    test_module target("GLIDE # 1", 4, module_open);
    target.time_ms = 5.0f;
    const bytes before = saved(target);
    for (const bytes& b : {dsmd_bytes(0, 1001, 1, "LFO", 8, 9.0f, 1, "x"), dsmd_bytes(2, 1002, 1, "G", 8, 9.0f, 1, "x")}) {
        target.load_chunk(chunk_of(b));
        EXPECT_EQ(saved(target), before);
    }
    fx_test::bytes other = dsmd_bytes(2, 1001, 1, "G", 8, 9.0f, 1, "x");
    other[0] = 'd', other[1] = 'f', other[2] = 'x', other[3] = 'm';
    target.load_chunk(chunk_of(other));
    EXPECT_EQ(saved(target), before);
}

TEST(dsp_module, overlapping_notes_share_one_phrase) {
    test_module m("LFO # 1", 1, module_open);
    EXPECT_EQ(m.elapsed_since_first_held_note(60, 1000), 0);
    EXPECT_EQ(m.elapsed_since_first_held_note(64, 1500), 500);
    EXPECT_EQ(m.elapsed_since_first_held_note(60, 1700), 700) << "a note already held is not added twice";
    EXPECT_EQ(m.get_held_note_count(), 2u);
    m.release_held_note(60);
    EXPECT_EQ(m.elapsed_since_first_held_note(67, 2000), 1000) << "the phrase goes on while a note is held";
    m.release_held_note(64);
    m.release_held_note(67);
    m.release_held_note(67); // not held: nothing
    EXPECT_EQ(m.get_held_note_count(), 0u);
    EXPECT_EQ(m.elapsed_since_first_held_note(62, 9000), 0) << "after all are released a new phrase starts";

    test_module restart("LFO # 2", 2, module_restart_per_note);
    EXPECT_EQ(restart.elapsed_since_first_held_note(60, 1000), 0);
    EXPECT_EQ(restart.elapsed_since_first_held_note(61, 1500), 0);
    EXPECT_EQ(restart.get_held_note_count(), 0u);
}

TEST(dsp_module, held_notes_grow_past_their_reserve) {
    test_module m("LFO # 1", 1, 0);
    for (int32_t note = 0; note < 600; ++note) EXPECT_EQ(m.elapsed_since_first_held_note(note, note), note);
    EXPECT_EQ(m.get_held_note_count(), 600u);
}

TEST(dsp_module, type_names_and_base_answers) {
    const char* names[] = {"LFO",         "AHDSR",    "GLIDE",    "FLEXIBLE AHDSR", "step modulator", "step sequencer",
                           "arpeggiator", "arranger", "note off", "Step Sequenzer Pro"};
    for (int32_t id = 0; id < module_type_count; ++id) EXPECT_STREQ(module_type_name(id), names[id]);
    EXPECT_EQ(module_type_name(10), nullptr);
    EXPECT_EQ(module_type_name(-1), nullptr);
    test_module m("x", 1, 0);
    EXPECT_EQ(m.get_parameter(0).tag, 0);
    EXPECT_EQ(m.get_parameter(0).value, 0.0);
    EXPECT_EQ(m.get_info_text(), "");
    EXPECT_EQ(m.get_sample_rate(), 44100.0f);
}

TEST(mdlc_chunk, list_round_trip_skips_what_it_cannot_read) {
    dsp_module_list list;
    list.set_sample_rate(96000.0f);
    for (int32_t id = 1; id <= 3; ++id) {
        auto m = std::make_unique<test_module>("GLIDE # " + std::to_string(id), id, module_open);
        m->mode = id * 10;
        list.add(std::move(m));
    }
    EXPECT_EQ(list.begin()->get_sample_rate(), 96000.0f);
    bytes b(list.chunk_size());
    ASSERT_TRUE(list.write_chunk(b.data(), uint32_t(b.size())));
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "mdlc");
    EXPECT_EQ(word_at(b, 4), uint32_t(b.size() - 8));
    EXPECT_EQ(word_at(b, 8), 1000u);
    EXPECT_EQ(word_at(b, 12), 3u);
    EXPECT_EQ(bytes(b.begin() + 16, b.begin() + 64), bytes(48, 0));
    EXPECT_EQ(std::string(b.begin() + 64, b.begin() + 68), "dsmd");

    // Spoil the second module's container version, and the first one's type id: both are
    // skipped, the third is read.
    const uint32_t module_size = list.begin()->get_chunk_size();
    chunks::write_be32(b.data() + 64 + module_size + 8, 999);
    chunks::write_be32(b.data() + 64 + 12, 12);
    media_synchronization clock;
    dsp_module_list back;
    back.set_sample_rate(22050.0f);
    back.read_chunk(chunk_of(b), &clock, &module_test::test_factories);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back.begin()->get_module_id(), 3);
    EXPECT_EQ(static_cast<test_module&>(*back.begin()).mode, 30);
    EXPECT_EQ(back.begin()->get_clock(), &clock);
    EXPECT_EQ(back.begin()->get_sample_rate(), 22050.0f);
    EXPECT_NE(back.find_by_id(3), nullptr);
    EXPECT_EQ(back.find_by_id(1), nullptr);

    // Without a factory for the type nothing is built.
    dsp_module_list none;
    none.read_chunk(chunk_of(b), &clock);
    EXPECT_TRUE(none.empty());
}
