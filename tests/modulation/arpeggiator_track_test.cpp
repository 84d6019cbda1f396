// The arpeggiator track: note sequences of the modes, octaves and note orders with their step
// times, swing, notes out of range, loop modes, the MIDI-file mode, sync and start delay,
// velocities, stops, keys changing inside a block, and no heap use on the audio thread.
#include "modulation/arpeggiator_track.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <memory>

#include "fx/core/tempo_sync.h"
#include "platform/pitchtime/allocation_probe.h"
#include "track_fixtures.h"

using namespace dsp::sampler;

namespace {

using arp = arpeggiator_dsp_module;

constexpr int32_t beat = 22050;            // frames per beat at 120 bpm and 44.1 kHz
constexpr double sixteenth = beat / 4.0;   // 0.125 s
constexpr int32_t block_frames = 441;

struct setup {
    int32_t mode = arp::mode_up;
    int32_t octaves = 1;
    int32_t options = 0;
    int32_t loop_mode = arp::loop_forward;
    float swing = 0.0f;
    int32_t speed = 0;
    int32_t start_delay = -1;
    int32_t velocity_offset = 0;
    midi::midi_region pattern{960};
};

struct note_event {
    int64_t frame;
    int32_t key;
    int32_t velocity;
};

// An arpeggiator module on the track rig, driven the way the layer drives it.
struct rig : track_test::rig {
    std::array<uint8_t, 128> table{};
    std::unique_ptr<arp> module;

    explicit rig(const setup& s = setup()) {
        table.fill(1);
        module = std::make_unique<arp>("ARPEGGIATOR", 1, 0, &clock, s.start_delay, s.options, s.loop_mode, s.swing,
                                       s.speed, s.octaves, s.mode, s.pattern, "pattern.mid", s.velocity_offset);
    }
    ~rig() { module->stop_tracks(engine); }

    void press(std::initializer_list<int32_t> notes, int32_t frame = 0, int32_t velocity = 100) {
        for (int32_t n : notes) {
            module->start_track(engine, &layer, velocity, table.data(), frame);
            engine.note_on_tracks(n, velocity, frame);
        }
    }
    void release(std::initializer_list<int32_t> notes, int32_t frame = 0) {
        for (int32_t n : notes) engine.notify_tracks(n, 0, frame);
    }
    void press_block(std::initializer_list<int32_t> notes, int32_t velocity = 100) {
        begin(block_frames);
        press(notes, 0, velocity);
        finish(block_frames);
    }
    std::vector<note_event> events(uint8_t kind) const {
        std::vector<note_event> out;
        for (const track_test::posted& p : layer.messages)
            if ((p.status & 0xF0) == kind) out.push_back({p.frame, p.data1, p.data2});
        return out;
    }
    std::vector<int32_t> keys() const {
        std::vector<int32_t> out;
        for (const note_event& e : events(0x90)) out.push_back(e.key);
        return out;
    }
};

std::vector<int32_t> first(std::vector<int32_t> v, std::size_t n) {
    if (v.size() > n) v.resize(n);
    return v;
}

TEST(arpeggiator_track, step_ranges_by_direction_and_octaves) {
    const arpeggiator_track::step_range expected[3][5] = {
        {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}},
        {{9, 10}, {8, 10}, {7, 10}, {6, 10}, {5, 10}},
        {{10, 12}, {12, 16}, {16, 22}, {22, 30}, {0, 10}},
    };
    for (int32_t d = 0; d < 3; ++d)
        for (int32_t k = 1; k <= 5; ++k) {
            const auto r = arpeggiator_track::range_of(d, k);
            EXPECT_EQ(r.first, expected[d][k - 1].first) << d << " " << k;
            EXPECT_EQ(r.limit, expected[d][k - 1].limit) << d << " " << k;
        }
}

TEST(arpeggiator_track, sequences_of_the_modes_octaves_and_orders) {
    struct row {
        const char* name;
        int32_t mode;
        int32_t octaves;
        std::initializer_list<int32_t> pressed;
        std::vector<int32_t> expected;
    } rows[] = {
        {"up, 2 octaves", 1, 2, {60, 64, 67}, {60, 64, 67, 72, 76, 79, 60, 64, 67, 72, 76, 79}},
        {"down, 1 octave", 2, 1, {60, 64, 67}, {67, 64, 60, 67, 64, 60}},
        {"down, 2 octaves", 2, 2, {60, 64, 67}, {79, 76, 72, 67, 64, 60, 79}},
        {"up & down, 1 octave", 3, 1, {60, 64, 67}, {60, 64, 67, 67, 64, 60, 60}},
        {"up & down, 2 octaves", 3, 2, {60, 64, 67}, {60, 64, 67, 72, 76, 79, 79, 76, 72, 67, 64, 60, 60}},
        {"up & down, 5 octaves", 3, 5, {60}, {60, 72, 84, 96, 108, 108, 96, 84, 72, 60, 60}},
        {"up 2 plays them as pressed", 4, 2, {67, 60, 64}, {67, 60, 64, 79, 72, 76, 67}},
        {"down 2 as pressed", 5, 1, {64, 60}, {64, 60, 64, 60}},
        {"up 3 rotates", 7, 1, {60, 64, 67}, {64, 67, 60, 67, 60, 64, 60, 64, 67, 64}},
        {"down 3 rotates", 8, 1, {60, 64, 67}, {64, 60, 67, 60, 67, 64, 67, 64, 60}},
        {"up 4 rotates ascending", 10, 1, {60, 64, 67}, {64, 67, 60, 67, 60, 64, 60, 64, 67, 64}},
        {"down 4 ascending too", 11, 2, {60, 64, 67}, {76, 79, 72, 67, 60, 64}},
        {"up 5 rotates descending", 13, 1, {60, 64, 67}, {64, 60, 67, 60, 67, 64, 67, 64, 60}},
        {"none", 0, 3, {60, 64, 67}, {60, 64, 67, 60, 64, 67}},
        {"a stored -1 without the MIDI-file mode plays as none", -1, 2, {60, 64}, {60, 64, 60, 64}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        setup s;
        s.mode = r.mode;
        s.octaves = r.octaves;
        rig g(s);
        g.press_block(r.pressed);
        g.run(int64_t(sixteenth * double(r.expected.size())) - 1, block_frames);
        EXPECT_EQ(first(g.keys(), r.expected.size()), r.expected);
    }
}

TEST(arpeggiator_track, steps_a_sixteenth_apart_each_ending_the_note_before) {
    setup s;
    s.octaves = 2;
    rig g(s);
    g.press_block({60, 64, 67}, 90);
    g.run(12 * beat / 4, block_frames);
    const auto ons = g.events(0x90);
    const auto offs = g.events(0x80);
    ASSERT_GE(ons.size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_NEAR(double(ons[i].frame), double(i) * sixteenth, 1.0) << i;
        EXPECT_EQ(ons[i].velocity, 90);
    }
    // Each note ends where the next begins, before it.
    ASSERT_GE(offs.size(), 11u);
    for (std::size_t i = 0; i + 1 < 12; ++i) {
        EXPECT_EQ(offs[i].key, ons[i].key);
        EXPECT_EQ(offs[i].frame, ons[i + 1].frame);
        EXPECT_EQ(offs[i].velocity, 0);
    }
    std::size_t on = 0, off = 0;
    for (const track_test::posted& p : g.layer.messages) {
        if ((p.status & 0xF0) == 0x90) ++on;
        if ((p.status & 0xF0) == 0x80) ++off;
        EXPECT_LE(on - off, 1u) << "one note sounds at a time";
        EXPECT_EQ(p.status & 0x0F, 0) << "channel 0";
        EXPECT_FALSE(p.out);
    }
    EXPECT_FALSE(g.layer.offset_outside_block);
}

TEST(arpeggiator_track, swing_moves_the_off_beats) {
    setup s;
    s.swing = 100.0f;
    rig g(s);
    g.press_block({60});
    g.run(2 * beat, block_frames);
    const double expected[] = {0, 0.325, 0.65, 0.825, 1, 1.325, 1.65, 1.825};
    const auto ons = g.events(0x90);
    ASSERT_GE(ons.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) EXPECT_NEAR(double(ons[i].frame), expected[i] * beat, 1.0) << i;
}

TEST(arpeggiator_track, notes_out_of_range_are_skipped_but_the_previous_note_ends) {
    setup s;
    s.octaves = 3;
    rig g(s);
    g.press_block({120});
    g.run(4 * beat / 4 + block_frames, block_frames);
    const auto ons = g.events(0x90);
    const auto offs = g.events(0x80);
    ASSERT_GE(ons.size(), 2u);
    EXPECT_EQ(ons[0].key, 120);
    EXPECT_EQ(ons[1].key, 120);
    EXPECT_NEAR(double(ons[1].frame), 3 * sixteenth, 1.0) << "+12 and +24 lie above 127";
    ASSERT_GE(offs.size(), 1u);
    EXPECT_EQ(offs[0].key, 120);
    EXPECT_NEAR(double(offs[0].frame), sixteenth, 1.0) << "ended at the skipped step";
}

TEST(arpeggiator_track, no_loop_stops_after_the_range_and_clears_its_notes) {
    for (int32_t loop_mode : {arp::loop_forward_backward, arp::no_loop}) {
        setup s;
        s.octaves = 2;
        s.loop_mode = loop_mode;
        rig g(s);
        g.press_block({60, 64, 67});
        g.run(3 * beat, block_frames);
        EXPECT_EQ(g.keys(), (std::vector<int32_t>{60, 64, 67, 72, 76, 79}));
        const auto offs = g.events(0x80);
        ASSERT_EQ(offs.size(), 6u);
        EXPECT_NEAR(double(offs.back().frame), 6 * sixteenth, 1.0) << "the last note ends at the next step";
        EXPECT_EQ(g.engine.size(), 0u);
        EXPECT_EQ(g.module->get_playing_count(), 0);
        // The keys are still down: the next one starts a new track, which knows only it.
        g.press_block({62});
        g.run(g.layer.block_start + beat, block_frames);
        EXPECT_EQ(g.keys(), (std::vector<int32_t>{60, 64, 67, 72, 76, 79, 62, 74})) << "and one cycle again";
    }
}

TEST(arpeggiator_track, release_stops_and_the_next_key_starts_again) {
    rig g;
    g.press_block({60, 64});
    g.run(beat / 2 + 100, block_frames); // 60 64 60 played, the third sounding
    EXPECT_EQ(g.module->get_playing_count(), 1);
    EXPECT_FALSE(g.module->start_track(g.engine, &g.layer, 100, g.table.data(), 0)) << "one track at a time";
    g.begin(block_frames);
    g.release({64}, 10);
    g.release({60}, 200);
    EXPECT_EQ(g.module->get_playing_count(), 0) << "counted down at the release";
    g.finish(block_frames);
    EXPECT_EQ(g.engine.size(), 0u);
    const auto offs = g.events(0x80);
    ASSERT_FALSE(offs.empty());
    EXPECT_EQ(offs.back().key, 60);
    EXPECT_EQ(offs.back().frame, g.layer.block_start - block_frames + 200);
    EXPECT_EQ(g.events(0x90).size(), offs.size());

    g.press_block({67});
    EXPECT_EQ(g.keys().back(), 67);
}

// Keys pressed and let go inside a block change the steps from their own frames: in one block
// of two beats as in blocks of 441 frames, a step before a key's press does not play it, a
// step before its release still does, and the last release ends the note there.
TEST(arpeggiator_track, keys_pressed_and_let_go_inside_a_block_change_the_steps_from_their_frames) {
    struct key_event {
        int64_t frame;
        int32_t key;
        bool press;
    };
    const key_event played[] = {{0, 60, true}, {8000, 64, true}, {20000, 60, false}, {30000, 64, false}};
    for (const int32_t frames : {block_frames, 2 * beat}) {
        SCOPED_TRACE(frames);
        rig g;
        while (g.layer.block_start < 2 * beat) {
            g.begin(frames);
            for (const key_event& e : played) {
                if (e.frame < g.layer.block_start || e.frame >= g.layer.block_start + frames) continue;
                const int32_t offset = int32_t(e.frame - g.layer.block_start);
                if (e.press) g.press({e.key}, offset);
                else g.release({e.key}, offset);
            }
            g.finish(frames);
        }
        const auto ons = g.events(0x90);
        ASSERT_EQ(ons.size(), 6u);
        const int32_t keys[] = {60, 60, 60, 64, 64, 64}; // 64 from 11025 on, 60 until 20000
        for (std::size_t i = 0; i < ons.size(); ++i) {
            EXPECT_NEAR(double(ons[i].frame), double(i) * sixteenth, 1.0) << i;
            EXPECT_EQ(ons[i].key, keys[i]) << i;
        }
        const auto offs = g.events(0x80);
        ASSERT_EQ(offs.size(), 6u);
        EXPECT_EQ(offs.back().frame, 30000) << "the last release ends the note";
    }
}

TEST(arpeggiator_track, switching_the_module_off_ends_the_sounding_note) {
    rig g;
    g.press_block({60});
    g.run(beat / 8, block_frames);
    g.module->set_parameter(7, 1.0f);
    g.block(block_frames);
    const auto offs = g.events(0x80);
    ASSERT_EQ(offs.size(), 1u);
    EXPECT_EQ(offs[0].frame, g.layer.block_start - block_frames);
    EXPECT_EQ(g.engine.size(), 0u);
    EXPECT_EQ(g.module->get_playing_count(), 0);
}

TEST(arpeggiator_track, midi_file_mode_follows_the_patterns_rhythm_and_offsets) {
    setup s;
    s.options = arp::option_midi_file;
    s.pattern.add_event(midi::region_event::kind_note, 0, 480, 0, 60, 100);    // C3
    s.pattern.add_event(midi::region_event::kind_note, 960, 1440, 0, 64, 100); // E3
    s.pattern.add_event(midi::region_event::kind_note, 1920, 2400, 0, 67, 100); // G3
    rig g(s);
    g.press_block({62, 60});
    g.run(9 * beat, block_frames);
    const auto ons = g.events(0x90);
    // The held notes ascending in turn, each with the pattern's offset; the fourth step waits
    // for the bar's end.
    const std::pair<double, int32_t> expected[] = {{0, 60}, {1, 66}, {2, 67}, {4, 62}, {5, 64}, {6, 69}, {8, 60}};
    ASSERT_GE(ons.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_NEAR(double(ons[i].frame), expected[i].first * beat, 1.0) << i;
        EXPECT_EQ(ons[i].key, expected[i].second) << i;
    }

    // Bypassed, the pattern is ignored: plain sixteenth steps.
    setup bypassed = s;
    bypassed.options |= arp::option_bypass_midi_file;
    rig b(bypassed);
    b.press_block({60});
    b.run(beat, block_frames);
    EXPECT_EQ(b.events(0x90).size(), 4u);
}

TEST(arpeggiator_track, midi_file_mode_plays_one_cycle_and_refuses_an_empty_pattern) {
    setup s;
    s.options = arp::option_midi_file;
    s.loop_mode = arp::no_loop;
    s.pattern.add_event(midi::region_event::kind_note, 0, 480, 0, 60, 100);
    s.pattern.add_event(midi::region_event::kind_note, 1920, 2400, 0, 72, 100);
    rig g(s);
    g.press_block({60});
    g.run(10 * beat, block_frames);
    EXPECT_EQ(g.keys(), (std::vector<int32_t>{60, 72}));
    EXPECT_EQ(g.engine.size(), 0u);

    setup empty;
    empty.options = arp::option_midi_file;
    empty.pattern.add_event(midi::region_event::kind_control, 0, 0, 0, 7, 100);
    rig e(empty);
    e.begin(block_frames);
    EXPECT_FALSE(e.module->start_track(e.engine, &e.layer, 100, e.table.data(), 0));
    e.finish(block_frames);
    EXPECT_EQ(e.engine.size(), 0u);
    EXPECT_EQ(e.module->get_playing_count(), 0);
}

TEST(arpeggiator_track, steps_never_spin_inside_a_block) {
    // Notes one tick apart at a huge resolution, at the fastest speed: each step still takes
    // its time.
    setup s;
    s.options = arp::option_midi_file;
    s.speed = 10;
    s.pattern = midi::midi_region(1 << 20);
    for (int32_t i = 0; i < 64; ++i)
        s.pattern.add_event(midi::region_event::kind_note, i, i + 1, 0, uint8_t(60 + i % 12), 100);
    rig g(s);
    g.press_block({60});
    g.run(beat / 4, block_frames);
    EXPECT_LE(g.events(0x90).size(), std::size_t(beat / 4 / 44) + 2) << "at most one step a millisecond";
    EXPECT_GT(g.events(0x90).size(), 10u);
}

TEST(arpeggiator_track, sync_and_start_delay_put_off_the_first_step) {
    struct row {
        int32_t options;
        int32_t start_delay;
        double first_step; // beats
    } rows[] = {
        {0, -1, 0.2 + 100.0 / beat},
        {arp::option_sync, -1, 1.0},
        {0, one_beat_tempo_index, 1.2 + 100.0 / beat},
        {arp::option_sync, one_beat_tempo_index, 2.0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "options " << r.options << " delay " << r.start_delay);
        setup s;
        s.options = r.options;
        s.start_delay = r.start_delay;
        rig g(s);
        g.run(beat / 5, block_frames); // 0.2 beats in
        g.begin(block_frames);
        g.press({60}, 100);
        g.finish(block_frames);
        g.run(3 * beat, block_frames);
        const auto ons = g.events(0x90);
        ASSERT_FALSE(ons.empty());
        EXPECT_NEAR(double(ons[0].frame), r.first_step * beat, 1.0);
    }
}

// The host plays from 0.3, the key is pressed there (first step on beat 1), and at 2.1 the host
// jumps: the steps go on where they fall in the song from the first step on, in plain steps and
// along the imported pattern, whatever the jump.
TEST(arpeggiator_track, a_host_relocation_keeps_the_steps_in_their_place_in_the_song) {
    setup file_mode;
    file_mode.options = arp::option_sync | arp::option_midi_file;
    file_mode.pattern.add_event(midi::region_event::kind_note, 0, 480, 0, 60, 100);     // +0 on beat 1
    file_mode.pattern.add_event(midi::region_event::kind_note, 960, 1440, 0, 64, 100);  // +4 on beat 2
    file_mode.pattern.add_event(midi::region_event::kind_note, 1920, 2400, 0, 67, 100); // +7 on beat 3
    setup plain;
    plain.options = arp::option_sync;
    struct row {
        const char* name;
        const setup& s;
        double jump_to;
        double next_step; // song beats
        int32_t next_key; // with 60 held
    } rows[] = {
        {"sixteenths, ahead", plain, 5.37, 5.5, 60},
        {"sixteenths, back before the first step", plain, 0.62, 0.75, 60},
        {"sixteenths, onto a step", plain, 9.0, 9.0, 60},
        // The pattern's cycle is a bar (its last note waits for the bar's end): from beat 1,
        // 5.37 is 0.37 into the second cycle, so the note of beat 2 comes at 6.
        {"the pattern, ahead", file_mode, 5.37, 6.0, 64},
        {"the pattern, into its last step", file_mode, 7.5, 9.0, 60},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        rig g(r.s);
        g.host_begin(block_frames, 0.3);
        g.press({60});
        g.finish(block_frames);
        g.host_run(0.3 + double(block_frames) / beat, 2.1, block_frames);
        const std::size_t before = g.events(0x90).size();
        g.host_run(r.jump_to, r.jump_to + 1.5, block_frames);
        const auto ons = g.events(0x90);
        ASSERT_GT(ons.size(), before);
        EXPECT_NEAR(g.song_position(ons[before].frame), r.next_step, 1.0 / beat);
        EXPECT_EQ(ons[before].key, r.next_key);
        EXPECT_NEAR(g.song_position(ons[0].frame), 1.0, 1.0 / beat) << "the first step";
    }
}

TEST(arpeggiator_track, velocities_fixed_offset_and_midi_out) {
    struct row {
        int32_t options;
        int32_t offset;
        int32_t key_velocity;
        int32_t expected;
    } rows[] = {
        {0, 0, 50, 50},
        {arp::option_fixed_velocity, 0, 50, 127},
        {0, 20, 50, 70},
        {arp::option_fixed_velocity, -27, 50, 100},
        {0, 100, 50, 127},
        {0, -127, 50, 0},
    };
    for (const row& r : rows) {
        setup s;
        s.options = r.options;
        s.velocity_offset = r.offset;
        rig g(s);
        g.press_block({60}, r.key_velocity);
        const auto ons = g.events(0x90);
        ASSERT_EQ(ons.size(), 1u);
        EXPECT_EQ(ons[0].velocity, r.expected) << "options " << r.options << " offset " << r.offset;
    }
    setup out;
    out.options = arp::option_midi_out;
    rig g(out);
    g.press_block({60});
    ASSERT_EQ(g.layer.messages.size(), 1u);
    EXPECT_TRUE(g.layer.messages[0].out);
}

TEST(arpeggiator_track, steps_take_nothing_from_the_heap) {
    setup s;
    s.mode = 12; // up & down 4: ascending with rotation
    s.octaves = 3;
    s.swing = 40.0f;
    rig g(s);
    g.press_block({60, 64, 67, 71});
    g.run(beat, 64);
    const std::size_t before = g.events(0x90).size();
    pitchtime_fixture::allocation_probe probe;
    for (int i = 0; i < 8; ++i) {
        g.begin(64);
        g.press({72 + i}, 7);
        g.release({i % 2 ? 64 : 67}, 30);
        g.press({i % 2 ? 64 : 67}, 40);
        g.finish(64);
    }
    g.run(g.layer.block_start + 2 * beat, 64);
    EXPECT_EQ(probe.count(), 0u);
    EXPECT_GE(g.events(0x90).size(), before + 8) << "a step every sixteenth went on";
}

} // namespace
