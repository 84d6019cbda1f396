// Region passes in time: every posted frame against a direct computation from the tempo, the
// pass start and the event's tick, at 44.1 kHz in blocks of 64 and of 1000 frames.
#include "modulation/midi_play_back_track.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/tools/random.h"
#include "modulation/arranger_settings.h"
#include "track_fixtures.h"

using track_test::fill_region;
using track_test::rig;

namespace {

constexpr double frames_per_beat = 22050.0; // 120 BPM at 44.1 kHz
constexpr double frames_per_tick = frames_per_beat / 960.0;

struct note {
    int32_t start, length, key, velocity;
};
const note k_bar[] = {{0, 240, 60, 100}, {480, 240, 62, 90}, {1000, 500, 64, 80}, {2880, 900, 67, 70}};

void fill_bar(midi::midi_region_ex& region, int32_t speed = 0) {
    fill_region(region, 3840, {{0, 240, 60, 100}, {480, 240, 62, 90}, {1000, 500, 64, 80}, {2880, 900, 67, 70}});
    midi::midi_region r = region;
    r.speed = speed;
    region.assign_and_rebuild(r);
}

int64_t frame_of(double beats) { return int64_t(std::floor(beats * frames_per_beat + 1e-6)); }

std::vector<int64_t> before(std::vector<int64_t> frames, int64_t limit) {
    std::erase_if(frames, [limit](int64_t f) { return f >= limit; });
    return frames;
}

// A stop at frame f of the block starting at b: truncated to whole ticks from the block start,
// the note-offs one frame after.
int64_t note_off_after_stop(int64_t b, int64_t f) {
    return b + int64_t(std::floor(f / frames_per_tick) * frames_per_tick) + 1;
}

} // namespace

TEST(midi_play_back_track, looping_bar_posts_every_pass_at_the_computed_frames) {
    struct speed_case {
        int32_t speed;
        double pass_beats;
    };
    for (const int32_t block : {64, 1000}) {
        for (const speed_case sc : {speed_case{0, 4.0}, speed_case{2, 2.0}, speed_case{1, 8.0}}) {
            SCOPED_TRACE("block " + std::to_string(block) + " speed " + std::to_string(sc.speed));
            midi::midi_region_ex region;
            rig r;
            fill_bar(region, sc.speed);
            r.begin(block);
            ASSERT_EQ(r.engine.start_zone_track(&r.layer, &region, 60, 100, 0, 0, 0, 0, false, false, false, nullptr), 1);
            r.finish(block);
            const int passes = 3;
            r.run(int64_t(passes * sc.pass_beats * frames_per_beat) - 1, block);

            std::vector<int64_t> on, off;
            const double ticks_per_beat = 960.0 * (sc.speed == 2 ? 2.0 : sc.speed == 1 ? 0.5 : 1.0);
            for (int p = 0; p < passes; ++p)
                for (const note& n : k_bar) {
                    on.push_back(frame_of(p * sc.pass_beats + n.start / ticks_per_beat));
                    off.push_back(frame_of(p * sc.pass_beats + (n.start + n.length) / ticks_per_beat));
                }
            const int64_t limit = int64_t(passes * sc.pass_beats * frames_per_beat);
            EXPECT_EQ(before(r.layer.frames_of(0x90), limit), on);
            EXPECT_EQ(before(r.layer.frames_of(0x80), limit), off);
            EXPECT_FALSE(r.layer.offset_outside_block);
        }
    }
}

TEST(midi_play_back_track, start_mode_7_waits_for_the_bar_line) {
    // Keys anywhere in a block before the bar line at beat 4, and 10 ms after it; a key on the
    // bar line at 0, the first block's first frame, starts there.
    struct key_case {
        int64_t press_frame;
        double first_pass_beat;
    };
    const int64_t bar = 4 * 22050;
    for (const int32_t block : {64, 1000}) {
        for (const key_case k : {key_case{0, 0.0}, key_case{441, 4.0}, key_case{bar - 5000, 4.0},
                                 key_case{bar - 1, 4.0}, key_case{bar + 441, 8.0}}) {
            SCOPED_TRACE(k.press_frame);
            midi::midi_region_ex region;
            rig r;
            fill_region(region, 3840, {{0, 100, 60, 100}}, 0);
            while (r.layer.block_start + block <= k.press_frame) r.block(block);
            r.begin(block);
            r.engine.start_zone_track(&r.layer, &region, 60, 100, int32_t(k.press_frame - r.layer.block_start), 0, 0,
                                      7, false, false, false, nullptr);
            r.finish(block);
            r.run(frame_of(k.first_pass_beat + 1.0), block);
            EXPECT_EQ(r.layer.frames_of(0x90), std::vector<int64_t>{frame_of(k.first_pass_beat)});
        }
    }
}

TEST(midi_play_back_track, start_mode_8_starts_on_the_next_beat_as_if_from_the_bar_line) {
    // Pressed 1.5 beats into the bar: the first pass starts at beat 2 with the pattern half
    // way into its second beat, so the note at tick 2400 (beat 2.5) sounds at beat 2.5.
    for (const int32_t block : {64, 1000}) {
        midi::midi_region_ex region;
        rig r;
        fill_region(region, 3840, {{960, 100, 60, 100}, {2400, 100, 62, 100}, {3000, 100, 64, 100}}, 0);
        const int64_t press = frame_of(1.5);
        while (r.layer.block_start + block <= press) r.block(block);
        r.begin(block);
        r.engine.start_zone_track(&r.layer, &region, 60, 100, int32_t(press - r.layer.block_start), 0, 0, 8, false,
                                  false, false, nullptr);
        r.finish(block);
        r.run(frame_of(4.5), block);
        EXPECT_EQ(r.layer.frames_of(0x90), (std::vector<int64_t>{frame_of(2.5), frame_of(3000.0 / 960.0)}));
    }
}

TEST(midi_play_back_track, endings_pedal_and_stops) {
    for (const int32_t block : {64, 1000}) {
        SCOPED_TRACE(block);
        {
            // A note ending past the window gets its note-off at its own time, in the next pass.
            midi::midi_region_ex region;
            rig r;
            fill_region(region, 3840, {{3500, 1000, 60, 100}});
            r.begin(block);
            r.engine.start_zone_track(&r.layer, &region, 60, 100, 0, 0, 0, 0, false, false, false, nullptr);
            r.finish(block);
            r.run(frame_of(6.0), block);
            EXPECT_EQ(r.layer.frames_of(0x80), std::vector<int64_t>{frame_of(4500.0 / 960.0)});
        }
        {
            // Released between note-on and note-off: the note-off comes one frame after the stop.
            midi::midi_region_ex region;
            rig r;
            fill_region(region, 3840, {{0, 1920, 60, 100}});
            r.begin(block);
            r.engine.start_zone_track(&r.layer, &region, 60, 100, 0, 0, 0, 0, false, false, false, nullptr);
            r.finish(block);
            const int64_t release = 30000;
            while (r.layer.block_start + block <= release) r.block(block);
            r.begin(block);
            r.engine.notify_tracks(60, 0, int32_t(release - r.layer.block_start));
            r.finish(block);
            r.run(frame_of(8.0), block);
            const int64_t b = release / block * block;
            EXPECT_EQ(r.layer.frames_of(0x80), std::vector<int64_t>{note_off_after_stop(b, release - b)});
            EXPECT_EQ(r.layer.frames_of(0x90).size(), 1u);
            EXPECT_EQ(r.list.size(), 0u);
        }
        {
            // Sustain pressed and never released: controller 64 value 0 after the pass's last
            // message.
            midi::midi_region_ex region;
            rig r;
            midi::midi_region m(960);
            m.add_event(midi::region_event::kind_control, 100, 0, 0, 64, 127);
            m.add_event(midi::region_event::kind_note, 200, 300, 0, 60, 100);
            m.end = 3840;
            m.play_mode = 0;
            region.assign_and_rebuild(m);
            r.begin(block);
            r.engine.start_zone_track(&r.layer, &region, 60, 100, 0, 0, 0, 0, false, false, false, nullptr);
            r.finish(block);
            r.run(frame_of(5.0), block);
            const auto cc = r.layer.of_kind(0xB0);
            ASSERT_EQ(cc.size(), 2u);
            EXPECT_EQ(cc[0].data2, 127);
            EXPECT_EQ(cc[1].data1, 64);
            EXPECT_EQ(cc[1].data2, 0);
            EXPECT_EQ(cc[1].frame, frame_of(300.0 / 960.0) + 1);
        }
    }
}

TEST(midi_play_back_track, velocities_through_offset_scale_and_ranges) {
    struct velocity_case {
        const char* what;
        int32_t note_velocity, offset, in_low, in_high, out_low, out_high;
        bool key_velocity;
        int32_t key;
        int expected; // -1: dropped
    };
    const velocity_case cases[] = {
        {"scale 127 keeps 100", 100, 0, 0, 127, 0, 127, false, 0, 100},
        {"ranges 0..127 onto 64..127", 100, 0, 0, 127, 64, 127, false, 0, 114},
        {"equal input bounds take the middle", 100, 0, 100, 100, 20, 41, false, 0, 30},
        {"outside the input range", 100, 0, 0, 99, 0, 127, false, 0, -1},
        {"key velocity scales", 100, 0, 0, 127, 0, 127, true, 64, 50},
        {"offset below 1 gives 1", 10, -50, 0, 127, 0, 127, false, 0, 1},
        {"offset above 127 is limited", 120, 50, 0, 127, 0, 127, false, 0, 127},
    };
    for (const velocity_case& c : cases) {
        SCOPED_TRACE(c.what);
        midi::midi_region_ex region;
        rig r;
        midi::midi_region m(960);
        m.add_event(midi::region_event::kind_note, 0, 100, 0, 60, uint8_t(c.note_velocity));
        m.end = 960;
        m.play_mode = 0;
        m.velocity_offset.set(c.offset);
        m.input_velocity_low.set(c.in_low);
        m.input_velocity_high.set(c.in_high);
        m.output_velocity_low.set(c.out_low);
        m.output_velocity_high.set(c.out_high);
        region.assign_and_rebuild(m);
        r.begin(64);
        r.engine.start_zone_track(&r.layer, &region, 60, c.key, 0, 0, 0, 0, false, c.key_velocity, false, nullptr);
        r.finish(64);
        r.run(30000, 64);
        const auto on = r.layer.of_kind(0x90);
        if (c.expected < 0) {
            EXPECT_TRUE(on.empty());
            EXPECT_TRUE(r.layer.of_kind(0x80).empty()) << "a dropped note-on sends no note-off";
        } else {
            ASSERT_EQ(on.size(), 1u);
            EXPECT_EQ(on[0].data2, c.expected);
        }
    }
}

TEST(midi_play_back_track, skipping_drops_note_and_note_off_with_a_settings_block) {
    midi::midi_region_ex region;
    rig r;
    fill_region(region, 960, {{0, 100, 60, 100}, {240, 100, 60, 100}, {480, 100, 60, 100}}, 0);
    const auto all = dsp::sampler::arranger_settings::for_layer(0, 0, 0, 100, 100);
    r.begin(64);
    r.engine.start_zone_track(&r.layer, &region, 60, 100, 0, 0, 0, 0, false, false, false, &all);
    r.finish(64);
    r.run(30000, 64);
    // Skipping at 100 % drops 40 % of the notes; a skipped note leaves no note-off behind.
    EXPECT_EQ(r.layer.of_kind(0x90).size(), r.layer.of_kind(0x80).size());
    EXPECT_LT(r.layer.of_kind(0x90).size(), 4u);
}

TEST(midi_play_back_track, swing_puts_the_off_beat_eighth_at_65_percent) {
    EXPECT_DOUBLE_EQ(midi::swung_time(480, 960, 100.0), 624.0);
    EXPECT_DOUBLE_EQ(midi::swung_time(960 + 480, 960, 100.0), 960.0 + 624.0);
    EXPECT_DOUBLE_EQ(midi::swung_time(240, 960, 100.0), 312.0);
    EXPECT_DOUBLE_EQ(midi::swung_time(720, 960, 100.0), 480.0 * 1.3 + 240.0 * 0.7);
    EXPECT_DOUBLE_EQ(midi::swung_time(480, 960, 0.0), 480.0);

    midi::midi_region_ex region;
    rig r;
    midi::midi_region m(960);
    m.add_event(midi::region_event::kind_note, 480, 100, 0, 60, 100);
    m.end = 960;
    m.play_mode = 0;
    m.swing.set(100.0f);
    region.assign_and_rebuild(m);
    r.begin(64);
    r.engine.start_zone_track(&r.layer, &region, 60, 100, 0, 0, 0, 0, false, false, false, nullptr);
    r.finish(64);
    r.run(30000, 64);
    EXPECT_EQ(r.layer.frames_of(0x90), std::vector<int64_t>{frame_of(0.65)});
}

TEST(midi_play_back_track, scale_correction_rows) {
    struct row_case {
        int32_t row;
        std::array<int32_t, 12> offsets;
    };
    const row_case rows[] = {
        {0, {}},
        {1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
        {2, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
        {4, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {5, {0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {6, {0, -1, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {7, {0, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0}},
        {8, {0, 0, 0, 0, 0, 0, -1, 0, -1, 0, 0, 0}},
        {9, {0, 0, 0, 0, 0, 0, 0, 0, -1, 0, -1, 0}},
        {10, {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
        {11, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
        {12, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {13, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {14, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
        {15, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {16, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {17, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
        {18, {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
    };
    for (const row_case& c : rows)
        for (int32_t pc = 0; pc < 12; ++pc)
            EXPECT_EQ(midi::scale_correction(c.row, pc), c.offsets[std::size_t(pc)]) << c.row << " " << pc;

    // A pass with row 6 and root 62: note 65 lies 3 above the root and drops a semitone.
    midi::midi_region_ex region;
    rig r;
    fill_region(region, 960, {{0, 100, 65, 100}}, 0);
    midi::midi_play_back_track::setup s;
    s.layer = &r.layer;
    s.region = &region;
    s.clock = &r.clock;
    s.id = 9;
    s.transpose = 0;
    s.scale_index = 6;
    s.scale_root = 62; // 65 is 3 above the root
    r.begin(64);
    ASSERT_TRUE(r.list.start_pass(s));
    r.finish(64);
    r.run(30000, 64);
    const auto on = r.layer.of_kind(0x90);
    ASSERT_EQ(on.size(), 1u);
    EXPECT_EQ(on[0].data1, 64);
    EXPECT_EQ(r.layer.of_kind(0x80).at(0).data1, 64);
}

TEST(midi_play_back_track, passes_that_cannot_play_end_at_once) {
    for (const int32_t resolution : {0, 960}) {
        midi::midi_region_ex region;
        rig r;
        midi::midi_region m(resolution);
        if (resolution) m.add_event(midi::region_event::kind_note, 0, 10, 0, 60, 100);
        m.end = resolution ? 0 : 960; // an empty window, or no tick length
        region.assign_and_rebuild(m);
        r.begin(64);
        r.engine.start_zone_track(&r.layer, &region, 60, 100, 0, 0, 0, 0, false, false, false, nullptr);
        r.finish(64);
        r.run(1000, 64);
        EXPECT_EQ(r.engine.size(), 0u);
        EXPECT_EQ(r.list.size(), 0u);
        EXPECT_TRUE(r.layer.messages.empty());
        EXPECT_EQ(region.playing.get_reference_count(), 0);
    }
}

TEST(midi_play_back_track, midi_out_flag_posts_through_the_output) {
    midi::midi_region_ex region;
    rig r;
    fill_region(region, 960, {{0, 100, 60, 100}}, 0);
    r.begin(64);
    r.engine.start_zone_track(&r.layer, &region, 60, 100, 0, 0, 0, 0, true, false, false, nullptr);
    r.finish(64);
    r.run(30000, 64);
    ASSERT_EQ(r.layer.messages.size(), 2u);
    EXPECT_TRUE(r.layer.messages[0].out && r.layer.messages[1].out);
}

TEST(midi_play_back_track, a_region_larger_than_the_storage_is_refused) {
    media_synchronization clock;
    track_test::recorder layer;
    midi::play_back_list list(&clock, 4, 2);
    midi::midi_region_ex region;
    fill_region(region, 960, {{0, 10, 60, 100}, {100, 10, 61, 100}, {200, 10, 62, 100}});
    midi::midi_play_back_track::setup s;
    s.layer = &layer;
    s.region = &region;
    s.clock = &clock;
    EXPECT_FALSE(list.start_pass(s));
    EXPECT_EQ(list.get_refused(), 1);
    EXPECT_EQ(list.get_free_passes(), 4u);
    list.reserve_events(3);
    EXPECT_TRUE(list.start_pass(s));
}

TEST(midi_play_back_track, jitter_draws_from_the_layers_seed_and_leaves_the_shared_generator_alone) {
    // Jitter at 100 % moves each note later by up to 60 ticks (a 64th note at 960).
    auto play = [](uint32_t seed) {
        midi::midi_region_ex region;
        fill_region(region, 3840, {{0, 100, 60, 100}, {960, 100, 62, 100}, {1920, 100, 64, 100}, {2880, 100, 65, 100}},
                    0);
        const auto settings = dsp::sampler::arranger_settings::for_layer(0, 100, 0, 0, 100);
        rig r;
        r.list.set_random_seed(seed);
        r.begin(64);
        r.engine.start_zone_track(&r.layer, &region, 60, 100, 0, 0, 0, 0, false, false, false, &settings);
        r.finish(64);
        r.run(5 * 22050, 64);
        return r.layer.frames_of(0x90);
    };
    tools::random_seed(99);
    const auto first = play(3);
    const uint32_t shared_next = tools::random_next();
    tools::random_seed(99);
    EXPECT_EQ(tools::random_next(), shared_next) << "the passes drew from the shared generator";

    EXPECT_EQ(play(3), first);
    EXPECT_NE(play(4), first);
    ASSERT_EQ(first.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_GE(first[i], frame_of(double(i)));
        EXPECT_LE(first[i], frame_of(double(i) + 60.0 / 960.0));
    }
}

// A pass of a dense region with notes of many lengths, pedals and a controller, played through
// the settings that touch each message: the whole stream of messages (status, data, frame,
// output) is what it was when these digests were taken, so a faster pass changes no note, no
// velocity and no frame.
TEST(midi_play_back_track, a_dense_region_posts_the_same_stream_through_every_setting) {
    struct row {
        const char* what;
        int32_t block;
        int32_t speed;
        bool use_settings;
        float swing, randomisation, skipping, note_length;
        int32_t transpose, velocity_offset, in_low, in_high, out_low, out_high;
        int32_t scale_index, scale_root;
        bool key_velocity, midi_out;
        uint64_t digest;
    };
    const row rows[] = {
        {"plain", 256, 0, false, 0, 0, 0, 100, 0, 0, 0, 127, 0, 127, 0, 0, false, false, 1443157445298649489ull},
        {"settings", 256, 0, true, 30, 0, 0, 80, 3, -10, 20, 120, 10, 110, 5, 2, true, false, 9083286985588634239ull},
        {"drawn", 100, 2, true, 55, 20, 10, 130, -5, 7, 0, 127, 1, 127, 12, 9, false, true, 4395632871681973670ull},
        {"half speed", 1000, 1, false, 0, 0, 0, 100, 0, 0, 0, 127, 0, 127, 0, 0, true, false, 12538075270501103009ull},
    };
    midi::midi_region r(960);
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    for (int32_t i = 0; i < 600; ++i) {
        const auto start = int32_t(next(3840));
        const auto length = int32_t(1 + next(i % 7 == 0 ? 1500 : 60));
        // One draw after the other: as arguments of one call their order would be the compiler's.
        const auto velocity = uint8_t(1 + next(127));
        const auto key = uint8_t(24 + next(80));
        r.add_event(midi::region_event::kind_note, start, start + length, uint8_t(i % 3), key, velocity);
    }
    for (int32_t bar = 0; bar < 4; ++bar) {
        r.add_event(midi::region_event::kind_control, bar * 960 + 10, bar * 960 + 10, 0, 64, 127);
        r.add_event(midi::region_event::kind_control, bar * 960 + 700, bar * 960 + 700, 0, 64, 0);
        r.add_event(midi::region_event::kind_control, bar * 960 + 300, bar * 960 + 300, 1, 7, uint8_t(30 * bar));
    }
    r.start = 0;
    r.end = 3840;
    r.play_mode = 1;
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        midi::midi_region_ex region;
        midi::midi_region own = r;
        own.speed = c.speed;
        region.assign_and_rebuild(own);
        rig t;
        const dsp::sampler::arranger_settings settings(c.swing, 0, c.randomisation, c.skipping, c.note_length,
                                                       c.transpose, c.velocity_offset, c.in_low, c.in_high, c.out_low,
                                                       c.out_high, -1, c.speed);
        midi::midi_play_back_track::setup s;
        s.layer = &t.layer;
        s.region = &region;
        s.velocity = 90;
        s.clock = &t.clock;
        s.id = 1;
        s.key_velocity = c.key_velocity;
        s.midi_out = c.midi_out;
        s.settings = c.use_settings ? &settings : nullptr;
        s.use_settings = c.use_settings;
        s.scale_index = c.scale_index;
        s.scale_root = c.scale_root;
        t.begin(c.block);
        ASSERT_TRUE(t.list.start_pass(s));
        t.finish(c.block);
        t.run(int64_t(3.5 * 4 * frames_per_beat * (c.speed == 1 ? 2 : c.speed == 2 ? 0.5 : 1)), c.block);
        uint64_t digest = 14695981039346656037ull;
        const auto mix = [&digest](uint64_t v) {
            for (int32_t k = 0; k < 8; ++k) {
                digest ^= (v >> (8 * k)) & 0xFF;
                digest *= 1099511628211ull;
            }
        };
        for (const track_test::posted& p : t.layer.messages) {
            mix(uint64_t(p.status) | uint64_t(p.data1) << 8 | uint64_t(p.data2) << 16 | uint64_t(p.out) << 24);
            mix(uint64_t(p.frame));
        }
        EXPECT_GT(t.layer.messages.size(), 800u);
        EXPECT_EQ(digest, c.digest) << t.layer.messages.size() << " messages";
        EXPECT_FALSE(t.layer.offset_outside_block);
    }
}
