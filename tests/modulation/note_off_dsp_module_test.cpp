#include "modulation/note_off_dsp_module.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "fx/core/chunk_bytes.h"
#include "modulation/chunk_sweep.h"
#include "modulation/midi_message.h"

using namespace dsp::sampler;
using fx_test::bytes;
using fx_test::chunk_of;
using fx_test::saved;

namespace {

uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

bytes note_off_bytes(int32_t mode, float min_ms, float max_ms, const std::string& preset = "", int32_t version = 1001) {
    const std::string name = "TIME MOD # 1";
    fx_test::writer w;
    w.tag("dsmd").word(uint32_t(144 + preset.size() - 8)).word(1000).word(8).word(uint32_t(version)).word(0);
    w.word(uint32_t(name.size())).text(name).zeros(64 - name.size()).word(module_open);
    w.word(uint32_t(mode)).word(bits(min_ms)).word(bits(max_ms)).zeros(20).strn(preset);
    return w.out;
}

// Events on a millisecond timeline: on/off of a key at a time.
struct event {
    bool on;
    int32_t key;
    uint64_t ms;
};

} // namespace

TEST(note_off_dsp_module, rack_defaults_labels_and_exact_chunk) {
    auto m = note_off_dsp_module::create_for_rack("TIME MOD # 1", nullptr);
    EXPECT_EQ(m->get_mode(), 0);
    EXPECT_EQ(m->get_minimum().get_ms(), 0.0f);
    EXPECT_EQ(m->get_maximum().get_ms(), 10000.0f);
    EXPECT_STREQ(m->get_type_name(), "note off");
    EXPECT_STREQ(note_off_dsp_module::mode_label(2), "poly note off - note on");
    EXPECT_STREQ(note_off_dsp_module::mode_short_label(3), "mono note on - on");
    EXPECT_EQ(note_off_dsp_module::mode_label(5), nullptr);
    EXPECT_EQ(saved(*m), note_off_bytes(0, 0.0f, 10000.0f));
}

TEST(note_off_dsp_module, round_trip_refusal_and_a_mode_out_of_range) {
    note_off_dsp_module m("TIME MOD # 1", 0, module_open, 3, 100.0f, 500.0f, nullptr);
    m.set_preset_url("fast repeats");
    const auto factory = find_module_factory(module_note_off);
    ASSERT_NE(factory, nullptr);
    const auto back = factory(chunk_of(saved(m)), nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(saved(*back), note_off_bytes(3, 100.0f, 500.0f, "fast repeats"));
    EXPECT_EQ(factory(chunk_of(note_off_bytes(3, 1, 2, "", 1002)), nullptr), nullptr);
    const auto wild = factory(chunk_of(note_off_bytes(-9, 1e6f, -1.0f)), nullptr);
    ASSERT_NE(wild, nullptr);
    const auto& w = static_cast<const note_off_dsp_module&>(*wild);
    EXPECT_EQ(w.get_mode(), 0);
    EXPECT_EQ(w.get_minimum().get_ms(), 10000.0f);
    EXPECT_EQ(w.get_maximum().get_ms(), 0.0f);
}

TEST(note_off_dsp_module, the_five_modes) {
    struct mode_case {
        const char* what;
        int32_t mode;
        float min_ms, max_ms;
        std::vector<event> events;
        int32_t key;
        float expected;
        bool ready;
    } cases[] = {
        {"held 2500 ms", 0, 0, 10000, {{true, 60, 1000}, {false, 60, 3500}}, 60, 0.25f, true},
        {"struck twice 300 ms apart", 1, 100, 500, {{true, 60, 1000}, {true, 60, 1300}}, 60, 0.5f, true},
        {"first note of a key", 1, 0, 500, {{true, 60, 1000}}, 60, 0.0f, true},
        {"two note-ons in one ms count once", 1, 0, 1000, {{true, 60, 1000}, {true, 60, 1600}, {true, 60, 1600}}, 60,
         0.6f, true},
        {"released 400 ms before the next strike", 2, 0, 800, {{true, 60, 100}, {false, 60, 500}, {true, 60, 900}}, 60,
         0.5f, true},
        {"poly modes keep keys apart", 1, 0, 1000, {{true, 60, 1000}, {true, 61, 1200}}, 61, 0.0f, true},
        {"mono: any two keys", 3, 0, 1000, {{true, 60, 1000}, {true, 61, 1200}}, 61, 0.2f, true},
        {"mono: off of one key to on of another", 4, 0, 1000, {{true, 60, 100}, {false, 60, 200}, {true, 61, 950}}, 61,
         0.75f, true},
        {"equal minimum and maximum: above gives 1", 1, 300, 300, {{true, 60, 1000}, {true, 60, 1301}}, 60, 1.0f, true},
        {"not above the minimum gives 0", 1, 300, 300, {{true, 60, 1000}, {true, 60, 1300}}, 60, 0.0f, true},
        {"mode 0 is ready at the note-off only", 0, 0, 1000, {{true, 60, 0 + 10}}, 60, 0.0f, false},
        {"a key outside 0..127 reads 0", 1, 0, 1000, {{true, 60, 1000}, {true, 60, 1100}}, 128, 0.0f, true},
    };
    for (const mode_case& c : cases) {
        SCOPED_TRACE(c.what);
        note_off_dsp_module m("t", 0, 0, c.mode, c.min_ms, c.max_ms, nullptr);
        for (const event& e : c.events) e.on ? m.note_on_at(e.key, e.ms) : m.note_off_at(e.key, e.ms);
        EXPECT_FLOAT_EQ(m.get_value(c.key), c.expected);
        EXPECT_EQ(m.is_value_ready(), c.ready);
    }
}

TEST(note_off_dsp_module, stamps_are_64_bit_milliseconds_that_do_not_wrap) {
    // Past 2^32 ms (49.7 days of uptime) the measured time stays right.
    note_off_dsp_module m("t", 0, 0, 0, 0, 10000, nullptr);
    const uint64_t t = (uint64_t(1) << 32) - 1000;
    m.note_on_at(60, t);
    m.note_off_at(60, t + 5000);
    EXPECT_FLOAT_EQ(m.get_value(60), 0.5f);

    const uint64_t a = note_off_dsp_module::now_ms();
    const uint64_t b = note_off_dsp_module::now_ms();
    EXPECT_GT(a, 0u);
    EXPECT_GE(b, a);
}

TEST(note_off_dsp_module, hostile_chunks_are_refused_or_read_within_their_bytes) {
    const int taken = module_test::sweep_chunk(note_off_bytes(2, 10.0f, 900.0f, "preset"), [](const chunks::chunk& c) {
        const auto m = note_off_dsp_module::create(c, nullptr);
        if (m) {
            EXPECT_TRUE(note_off_dsp_module::mode_label(static_cast<const note_off_dsp_module&>(*m).get_mode()));
        }
        return m != nullptr;
    });
    EXPECT_GT(taken, 0);
}

TEST(note_off_dsp_module, midi_notes_and_presets) {
    note_off_dsp_module m("t", 0, 0, 1, 0, 10000, nullptr);
    m.note_on(midi::midi_message(0x90, 60, 100, 0, 0));
    EXPECT_TRUE(m.is_value_ready());
    m.note_on_at(60, note_off_dsp_module::now_ms() + 2000);
    EXPECT_GT(m.get_value(60), 0.0f);
    m.load_chunk(chunk_of(note_off_bytes(1, 0, 10000)));
    EXPECT_EQ(m.get_value(60), 0.0f) << "a preset clears every stamp";
    EXPECT_FALSE(m.is_value_ready());

    m.set_parameter(0, 0.5f);
    EXPECT_EQ(m.get_minimum().get_ms(), 5000.0f);
    m.set_parameter(1, 0.5f);
    EXPECT_EQ(m.get_maximum().get_ms(), 49500.0f);
    EXPECT_NEAR(m.get_parameter(1).value, 0.5, 1e-6);
    m.set_parameter(2, 1.0f);
    EXPECT_TRUE(m.is_off());
    EXPECT_EQ(m.get_parameter(3).tag, tagged_value::tag_none);
}
