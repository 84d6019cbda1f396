// The step sequencer: the pattern region it writes, its parameters, its 'dsmd' chunk, and the
// notes a key plays through the arrange engine.
#include "modulation/step_sequenzer_midi_module.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "fx/core/chunk_bytes.h"
#include "modulation/chunk_sweep.h"
#include "modulation/lfo_dsp_module.h"
#include "platform/pitchtime/allocation_probe.h"
#include "track_fixtures.h"

using namespace dsp::sampler;
using fx_test::bytes;
using fx_test::chunk_of;
using fx_test::saved;
using sequencer = step_sequenzer_midi_module;

namespace {

uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

std::unique_ptr<sequencer> sixteen(std::initializer_list<int> sounding, float value = 1.0f) {
    auto m = sequencer::create_for_rack("STEP SEQ # 1", nullptr);
    for (int i : sounding) m->set_step(i, value);
    return m;
}

struct note {
    int32_t start, end, key, velocity;
    bool operator==(const note&) const = default;
};

std::vector<note> notes_of(const midi::midi_region& r) {
    std::vector<note> out;
    for (const auto& e : r.get_events()) out.push_back({e.start, e.end, e.data1, e.data2});
    return out;
}

// A whole type-5 chunk spelled out.
bytes sequencer_bytes(int32_t version, float first_step, int32_t step_count = 16, float swing = 25.0f,
                      int32_t group = 4) {
    fx_test::writer w;
    const std::string name = "STEP SEQ # 2";
    const std::string preset = "groove";
    w.tag("dsmd").word(uint32_t(688 + preset.size() - 8)).word(1000).word(5).word(uint32_t(version)).word(3);
    w.word(uint32_t(name.size())).text(name).zeros(64 - name.size()).word(10);
    w.word(uint32_t(-1)).word(sequencer::live | sequencer::one_step_notes).word(21).word(uint32_t(step_count));
    w.word(sequencer::no_loop).word(bits(swing)).word(2).word(uint32_t(group)).zeros(32);
    for (int i = 0; i < 128; ++i) w.word(bits(i == 0 ? first_step : float(i % 4) / 4.0f));
    w.strn(preset);
    return w.out;
}

} // namespace

TEST(step_sequenzer_midi_module, pattern_regions) {
    struct region_case {
        const char* what;
        std::vector<int> sounding;
        bool one_step;
        std::vector<note> expected;
    };
    const region_case cases[] = {
        {"held to the next sounding step", {0, 2, 4, 6}, false,
         {{0, 479, 60, 127}, {480, 959, 60, 127}, {960, 1439, 60, 127}, {1440, 3839, 60, 127}}},
        {"one-step notes", {0, 2, 4, 6}, true,
         {{0, 239, 60, 127}, {480, 719, 60, 127}, {960, 1199, 60, 127}, {1440, 1679, 60, 127}}},
        {"a single step lasts the pattern", {5}, false, {{1200, 1200 + 3839, 60, 127}}},
    };
    for (const region_case& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = sixteen({});
        for (int i : c.sounding) m->set_step(i, 1.0f);
        m->set_sequencer_flag(sequencer::one_step_notes, c.one_step);
        m->rebuild_region();
        EXPECT_EQ(notes_of(m->get_region()), c.expected);
        EXPECT_EQ(m->get_region().end, 3840);
        midi::region_play_list* list = m->get_region().get_play_list();
        EXPECT_EQ(list->get_entries().size(), c.expected.size());
        list->release();
    }
}

TEST(step_sequenzer_midi_module, step_values_become_velocities) {
    auto m = sixteen({});
    m->set_step(0, 0.004f); // velocity 0: no note
    m->set_step(1, 0.5f);
    m->set_step(2, std::numeric_limits<float>::quiet_NaN());
    m->set_step(3, 7.0f);
    m->set_step(4, -1.0f);
    m->rebuild_region();
    EXPECT_EQ(m->get_step(2), 0.0f);
    EXPECT_EQ(m->get_step(3), 1.0f);
    EXPECT_EQ(m->get_step(4), 0.0f);
    const auto n = notes_of(m->get_region());
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[0].velocity, 63);
    EXPECT_EQ(n[1].velocity, 127);
}

TEST(step_sequenzer_midi_module, parameter_positions) {
    const int32_t index_at[39] = {32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13,
                                  12, 11, 10, 9,  8,  33, 7,  34, 6,  35, 5,  36, 37, 4,  38, 3,  2,  1,  0};
    auto m = sixteen({});
    for (int32_t p = 0; p < 39; ++p) {
        m->set_parameter(9, float(p) / 38.0f);
        EXPECT_EQ(m->get_step_length(), index_at[p]) << p;
        EXPECT_DOUBLE_EQ(m->get_parameter(9).value, double(p) / 38.0);
        m->set_parameter(8, float(p + 1) / 39.0f);
        EXPECT_EQ(m->get_delay(), index_at[p]) << p;
        EXPECT_NEAR(m->get_parameter(8).value, double(p + 1) / 39.0, 1e-9);
    }
    m->set_parameter(8, 0.0f);
    EXPECT_EQ(m->get_delay(), -1);

    struct value_case {
        int32_t index;
        float set;
        double read;
    };
    const value_case values[] = {
        {1, 1.0f, 1.0},  {1, 0.0f, 0.0},   {1, 15.0f / 63.0f, 15.0 / 63.0}, {2, 1.0f, 1.0}, {2, 3.0f / 15.0f, 0.2},
        {6, 0.333f, 0.333}, {0, 1.0f, 1.0}, {3, 1.0f, 1.0}, {4, 0.99f, 0.0}, {5, 1.0f, 1.0}, {7, 1.0f, 1.0},
    };
    for (const value_case& v : values) {
        m->set_changed(false);
        m->set_parameter(v.index, v.set);
        EXPECT_NEAR(m->get_parameter(v.index).value, v.read, 1e-6) << v.index;
        EXPECT_EQ(m->is_changed(), v.index != 7) << v.index;
    }
    EXPECT_TRUE(m->is_off());
    EXPECT_EQ(m->get_parameter(10).tag, tagged_value::tag_none);
}

TEST(step_sequenzer_midi_module, chunk_round_trip_with_exact_bytes) {
    const bytes good = sequencer_bytes(1001, 0.75f);
    auto m = find_module_factory(module_step_sequencer)(chunk_of(good), nullptr);
    ASSERT_NE(m, nullptr);
    auto& s = static_cast<sequencer&>(*m);
    EXPECT_EQ(s.get_delay(), -1);
    EXPECT_EQ(s.get_step_length(), 21);
    EXPECT_EQ(s.get_loop_mode(), sequencer::no_loop);
    EXPECT_EQ(s.get_speed(), 2);
    EXPECT_FLOAT_EQ(s.get_swing(), 25.0f);
    EXPECT_EQ(s.get_step(0), 0.75f);
    EXPECT_EQ(s.get_preset_url(), "groove");
    EXPECT_EQ(m->get_chunk_size(), 688u + 6u);
    EXPECT_EQ(saved(*m), good);

    EXPECT_EQ(sequencer::create(chunk_of(sequencer_bytes(1002, 0.75f)), nullptr), nullptr);
    // Stored values outside their ranges are clamped as the constructor does.
    auto odd = sequencer::create(chunk_of(sequencer_bytes(1001, std::numeric_limits<float>::quiet_NaN(), 500,
                                                          250.0f, 0)),
                                 nullptr);
    ASSERT_NE(odd, nullptr);
    auto& o = static_cast<sequencer&>(*odd);
    EXPECT_EQ(o.get_step(0), 0.0f);
    EXPECT_EQ(o.get_step_count(), 64);
    EXPECT_EQ(o.get_swing(), 100.0f);
    EXPECT_EQ(o.get_group_size(), 1);

    const int taken = module_test::sweep_chunk(good, [](const chunks::chunk& c) {
        auto r = sequencer::create(c, nullptr);
        if (r) static_cast<sequencer&>(*r).rebuild_region();
        return r != nullptr;
    });
    EXPECT_GT(taken, 0);
}

TEST(step_sequenzer_midi_module, keys_play_the_pattern_transposed) {
    for (const int32_t key : {60, 64}) {
        auto m = sixteen({0, 2});
        track_test::rig r;
        r.begin(64);
        EXPECT_NE(m->start_note(r.engine, &r.layer, key, 100, 0, false), 0);
        r.finish(64);
        r.run(5 * 22050, 64);
        const auto on = r.layer.of_kind(0x90);
        ASSERT_GE(on.size(), 4u); // two notes in each bar-long pass
        EXPECT_EQ(on[0].data1, key);
        EXPECT_EQ(on[0].data2, 100); // step 1.0 is 127, scaled by the key's velocity: 127 x 100 / 127
        EXPECT_EQ(on[1].frame, 11025);
        r.begin(64);
        r.engine.notify_tracks(key, 0, 0);
        r.finish(64);
        r.run(4 * 22050, 64);
        EXPECT_EQ(r.layer.of_kind(0x90).size(), r.layer.of_kind(0x80).size());
        EXPECT_EQ(m->get_region().playing.get_reference_count(), 0);
    }
}

TEST(step_sequenzer_midi_module, loop_mode_2_plays_once_and_step_length_follows_at_the_next_note) {
    auto m = sixteen({0});
    track_test::rig r;
    m->set_loop_mode(sequencer::no_loop);
    m->set_changed(true);
    r.begin(64);
    m->start_note(r.engine, &r.layer, 60, 127, 0, false);
    r.finish(64);
    r.run(5 * 22050, 64);
    EXPECT_EQ(r.layer.of_kind(0x90).size(), 1u); // the pattern is one bar long
    EXPECT_EQ(r.engine.size(), 0u);

    // Automation of the step length takes effect at the next note.
    m->set_parameter(9, 21.0f / 38.0f);
    EXPECT_EQ(m->get_step_length(), 11);
    EXPECT_EQ(m->get_region().end, 3840);
    r.begin(64);
    m->start_note(r.engine, &r.layer, 60, 127, 0, false);
    EXPECT_EQ(m->get_region().end, int32_t(16.0 * 960.0 * 0.25 * note_length_beats(11)));
    EXPECT_NE(m->get_region().end, 3840);
    r.finish(64);
}

TEST(step_sequenzer_midi_module, rebuilding_at_a_note_takes_no_memory) {
    auto m = sixteen({0, 3, 7});
    track_test::rig r;
    r.begin(64);
    m->start_note(r.engine, &r.layer, 60, 127, 0, false);
    r.finish(64);
    r.run(3 * 22050, 64); // the first pass has ended: the spare list is free again
    r.begin(64);
    r.engine.notify_tracks(60, 0, 0);
    r.finish(64);
    r.run(4 * 22050, 64);
    pitchtime_fixture::allocation_probe probe;
    for (int i = 0; i < 4; ++i) {
        m->set_step(i, 0.5f);
        m->set_changed(true);
        r.begin(64);
        m->start_note(r.engine, &r.layer, 62, 127, 0, false);
        r.engine.notify_tracks(62, 0, 40);
        r.finish(64);
        r.run(r.layer.block_start + 64, 64);
    }
    EXPECT_EQ(probe.count(), 0u);
    EXPECT_EQ(m->get_busy_rebuilds(), 0);
}
