#include "modulation/media_synchronization.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using msync = media_synchronization;

constexpr double eps = 1e-9;

// One clock scenario: a set-up that drives the clock in one mode, then the fields and queries
// it must answer.
struct clock_case {
    std::string name;
    std::function<void(msync&)> drive;
    msync::sync_mode mode;
    double tempo;
    double position;            // position (start of the current block)
    double block_start_position;
    double position_advance;    // what the last block moved (kept until the next update)
    double bar_start;
    double next_bar;
    // Queries: x, tolerance (ms), expected.
    struct query {
        const char* what;
        double tolerance;
        double x;
        double steps; // grid only
        double expected;
    };
    std::vector<query> queries;
};

double ask(const msync& c, const clock_case::query& q) {
    const std::string what = q.what;
    if (what == "grid") return c.beats_to_grid(q.tolerance, q.x, q.steps);
    if (what == "bar") return c.beats_to_next_bar(q.tolerance, q.x);
    if (what == "in_bar") return c.position_in_bar(q.tolerance, q.x);
    return c.beats_to_next_beat(q.tolerance, q.x);
}

} // namespace

TEST(media_synchronization, starts_at_120_bpm_in_4_4) {
    const msync c;
    EXPECT_EQ(c.get_time_signature().numerator, 4);
    EXPECT_EQ(c.get_time_signature().denominator, 4);
    EXPECT_EQ(c.get_tempo(), 120.0);
    EXPECT_EQ(c.get_sample_rate(), 44100.0);
    EXPECT_EQ(c.get_frames_per_beat(), 22050.0);
    EXPECT_EQ(c.get_ms_per_beat(), 500.0);
    EXPECT_EQ(c.get_mode(), msync::mode_own_tempo);
    EXPECT_EQ(c.get_next_bar(), 4.0);
    EXPECT_TRUE(c.is_tempo_changed());
}

TEST(media_synchronization, queries_in_each_mode) {
    const double b512 = 512.0 / 22050.0;
    const std::vector<clock_case> cases = {
        {"own tempo: one block of 512 frames",
         [](msync& c) {
             c.set_block_size(512);
             c.advance();
         },
         msync::mode_own_tempo, 120.0, b512, b512, b512, 0.0, 4.0,
         {{"bar", 0, 0, 0, 4.0 - b512}, {"in_bar", 0, 0, 0, b512}, {"beat", 0, 0, 0, 1.0 - b512}}},
        {"own tempo: across the first bar line",
         [](msync& c) {
             // 44100 frames are 2 beats at 120 BPM: the third block crosses the bar at 4.
             for (int i = 0; i < 3; ++i) {
                 c.set_block_size(44100);
                 c.advance();
             }
         },
         msync::mode_own_tempo, 120.0, 6.0, 6.0, 2.0, 4.0, 8.0,
         {{"bar", 0, 0, 0, 2.0}, {"in_bar", 0, 0, 0, 2.0}, {"beat", 0, 0.25, 0, 0.75}, {"grid", 0, 0.3, 4, 0.5}}},
        {"own tempo: 10 ms past the bar line with 20 ms tolerance",
         [](msync& c) {
             c.set_block_size(88200); // one bar
             c.advance();
         },
         // x = -0.02 beats is 10 ms before the block start at the bar line: asked from a point
         // 10 ms after the line the tolerance snaps back to it.
         msync::mode_own_tempo, 120.0, 4.0, 4.0, 4.0, 4.0, 8.0,
         {{"bar", 20, 4.0 + 0.02, 0, 0.0},
          {"bar", 5, 4.0 + 0.02, 0, 4.0 - 0.02},
          {"in_bar", 20, 3.99, 0, 0.0},
          {"in_bar", 0, 3.99, 0, 3.99}}},
        {"grid with tolerance: a step just passed counts",
         [](msync& c) {
             c.set_block_size(11025); // half a beat: block start phase 0.5 after advance
             c.advance();
         },
         msync::mode_own_tempo, 120.0, 0.5, 0.5, 0.5, 0.0, 4.0,
         // 16ths (4 steps per beat); at x = 0.01 the phase is 0.51, 0.04 of a step past step 2.
         // A tolerance of 25 ms (0.05) takes the passed step, 1 ms (0.002) the next one.
         {{"grid", 25, 0.01, 4, 0.0}, {"grid", 1, 0.01, 4, 0.25}, {"grid", 0, 0.0, 4, 0.0}}},
        {"host: in 6/8 the beat is an eighth",
         [](msync& c) { c.sync_to_host(512, {6, 8}, 3.2, 3.0); },
         // the block starts where the host is: queries count from 3.2
         msync::mode_host, 120.0, 3.2, 3.2, b512, 3.0, 6.0,
         {{"bar", 0, 0.0, 0, 2.8}, {"beat", 0, 0.0, 0, 0.3}, {"beat", 0, 0.4, 0, 0.4}, {"in_bar", 0, 0.0, 0, 0.2},
          {"grid", 0, 0.0, 4, 0.05}}},
        {"host: a block that starts on its bar line",
         [](msync& c) { c.sync_to_host(512, {4, 4}, 8.0, 8.0); },
         // The bar line and beat there are the block's first frame; 1 ms (0.002 beats) after
         // it is still on it for a tolerance of 1 ms, 3 ms after it is not.
         msync::mode_host, 120.0, 8.0, 8.0, b512, 8.0, 12.0,
         {{"beat", 0, 0.0, 0, 0.0},
          {"beat", 1, 0.002, 0, -0.002},
          {"beat", 1, 0.006, 0, 0.994},
          {"beat", 3, 0.006, 0, -0.006},
          {"beat", 0, 0.5, 0, 0.5},
          {"bar", 0, 0.0, 0, 0.0},
          {"bar", 1, 0.002, 0, 0.0},
          {"bar", 1, 0.006, 0, 3.994},
          {"in_bar", 0, 0.0, 0, 0.0}}},
        {"host: a block that starts 1 ms before a bar line",
         [](msync& c) { c.sync_to_host(512, {4, 4}, 7.998, 4.0); },
         msync::mode_host, 120.0, 7.998, 7.998, b512, 4.0, 8.0,
         {{"beat", 3, 0.0, 0, 0.002}, {"bar", 1, 0.0, 0, 0.002}, {"beat", 1, 0.004, 0, -0.002}}},
        {"host: a jump advances by the block's nominal length from the host's position",
         [](msync& c) {
             c.sync_to_host(512, {4, 4}, 0.0, 0.0);
             c.advance();
             c.sync_to_host(512, {4, 4}, 16.5, 16.0); // far ahead of where the clock was
         },
         msync::mode_host, 120.0, 16.5, 16.5, b512, 16.0, 20.0, {{"bar", 0, 0.0, 0, 3.5}, {"beat", 0, 0.0, 0, 0.5}}},
        {"MIDI clock: ticks 441 frames apart give 250 BPM",
         [](msync& c) {
             c.set_mode(msync::mode_midi_clock);
             c.set_first_tick_pending(true);
             c.begin_clock_block(1024);
             c.clock_tick(0);   // sets only the phase
             c.clock_tick(441); // the interval gives the tempo
             c.clock_tick(882);
         },
         // The block starts on the bar line: its first beat is there.
         msync::mode_midi_clock, 250.0, 0.0, 0.0, 2.0 / 24.0 + (1024.0 - 882.0) / 10584.0, 0.0, 4.0,
         {{"beat", 0, 0.0, 0, 0.0}, {"beat", 0, 0.01, 0, 0.99}}},
    };
    for (const clock_case& k : cases) {
        msync c;
        k.drive(c);
        EXPECT_EQ(c.get_mode(), k.mode) << k.name;
        EXPECT_NEAR(c.get_tempo(), k.tempo, eps) << k.name;
        EXPECT_NEAR(c.get_position(), k.position, eps) << k.name;
        EXPECT_NEAR(c.get_block_start_position(), k.block_start_position, eps) << k.name;
        EXPECT_NEAR(c.get_position_advance(), k.position_advance, eps) << k.name;
        EXPECT_NEAR(c.get_bar_start(), k.bar_start, eps) << k.name;
        EXPECT_NEAR(c.get_next_bar(), k.next_bar, eps) << k.name;
        for (const auto& q : k.queries)
            EXPECT_NEAR(ask(c, q), q.expected, 1e-9) << k.name << ": " << q.what << " x=" << q.x << " tol=" << q.tolerance;
    }
}

TEST(media_synchronization, midi_clock_follows_the_tick_interval_from_the_second_tick) {
    msync c;
    c.set_mode(msync::mode_midi_clock);
    c.set_first_tick_pending(true);
    c.begin_clock_block(1024);
    c.clock_tick(100);
    EXPECT_EQ(c.get_tempo(), 120.0) << "the first tick after a start carries no interval";
    EXPECT_EQ(c.get_tick_counter(), 0);
    EXPECT_NEAR(c.get_phase_advance(), (1024.0 - 100.0) / 22050.0, eps);
    EXPECT_FALSE(c.is_first_tick_pending());

    c.clock_tick(541);
    EXPECT_NEAR(c.get_tempo(), 250.0, eps);
    EXPECT_NEAR(c.get_frames_per_beat(), 10584.0, eps);
    EXPECT_NEAR(c.get_ms_per_beat(), 240.0, eps);
    EXPECT_TRUE(c.is_tempo_changed());
    EXPECT_EQ(c.get_tick_counter(), 1);
    // The phase reached at the tick plus the rest of the block at the old tempo.
    EXPECT_NEAR(c.get_position_advance(), 1.0 / 24.0 + (1024.0 - 541.0) / 22050.0, eps);

    c.advance();
    EXPECT_FALSE(c.is_tempo_changed());
    EXPECT_EQ(c.get_last_clock_tick(), 541 - 1024) << "ticks stay relative to the next block";
}

TEST(media_synchronization, tempo_from_tick_intervals) {
    struct row {
        int32_t interval;
        double sample_rate;
        double tempo;
    };
    for (const row& r : {row{441, 44100.0, 250.0}, row{882, 44100.0, 125.0}, row{1000, 48000.0, 120.0},
                         row{1000, 44100.0, 110.25}}) {
        msync c;
        c.set_sample_rate(r.sample_rate);
        c.set_mode(msync::mode_midi_clock);
        c.begin_clock_block(4096);
        c.clock_tick(0);
        c.clock_tick(r.interval);
        EXPECT_NEAR(c.get_tempo(), r.tempo, eps) << r.interval << " at " << r.sample_rate;
        EXPECT_NEAR(c.get_frames_per_beat(), 24.0 * r.interval, 1e-6);
    }
}

TEST(media_synchronization, the_tick_counter_wraps_after_a_beat) {
    msync c;
    c.set_mode(msync::mode_midi_clock);
    c.begin_clock_block(24 * 441 + 100);
    for (int i = 0; i < 24; ++i) c.clock_tick(441 * (i + 1));
    EXPECT_EQ(c.get_tick_counter(), 0);
}

TEST(media_synchronization, midi_clock_mode_blocks_the_other_updates) {
    msync c;
    c.set_mode(msync::mode_midi_clock);
    c.begin_clock_block(256);
    c.set_block_size(512);
    c.sync_to_host(512, {3, 4}, 9.0, 8.0);
    EXPECT_EQ(c.get_mode(), msync::mode_midi_clock);
    EXPECT_EQ(c.get_update_frames(), 512);
    EXPECT_EQ(c.get_position(), 0.0);
    EXPECT_EQ(c.get_time_signature().numerator, 4);
    EXPECT_NEAR(c.get_beats_per_block(), 256.0 / 22050.0, eps);
}

TEST(media_synchronization, refuses_values_it_would_divide_by) {
    msync c;
    c.set_tempo(0.0);
    c.set_tempo(-5.0);
    c.set_sample_rate(0.0);
    c.set_time_signature({3, 0});
    EXPECT_EQ(c.get_tempo(), 120.0);
    EXPECT_EQ(c.get_sample_rate(), 44100.0);
    EXPECT_EQ(c.get_time_signature().denominator, 4);
    // Two ticks at one offset carry no tempo.
    c.set_mode(msync::mode_midi_clock);
    c.set_first_tick_pending(true);
    c.begin_clock_block(512);
    c.clock_tick(10);
    c.clock_tick(10);
    EXPECT_EQ(c.get_tempo(), 120.0);

    c.set_tempo(90.0);
    EXPECT_NEAR(c.get_frames_per_beat(), 44100.0 * 60.0 / 90.0, eps);
    EXPECT_NEAR(c.get_ms_per_beat(), 60000.0 / 90.0, eps);
    EXPECT_TRUE(c.is_tempo_changed());
}

TEST(media_synchronization, a_host_block_that_starts_elsewhere_is_a_relocation_by_the_move) {
    const double b = 512.0 / 22050.0;
    const double ms = 1.0 / 500.0; // beats at 120 BPM
    struct move {
        const char* name;
        double host_position; // of the second block; the first started at 4.0
        double relocation;
        double drift;
    };
    const move moves[] = {
        {"played on", 4.0 + b, 0.0, 0.0},
        {"within the tolerance of a millisecond", 4.0 + b + 0.9 * ms, 0.0, 0.9 * ms},
        {"a loop jumping back to its start", 4.0, -b, 0.0},
        {"a relocation ahead", 9.5, 9.5 - 4.0 - b, 0.0},
    };
    for (const move& m : moves) {
        msync c;
        c.sync_to_host(512, {4, 4}, 4.0, 4.0);
        c.advance();
        c.sync_to_host(512, {4, 4}, m.host_position, 4.0);
        EXPECT_NEAR(c.get_relocation(), m.relocation, eps) << m.name;
        EXPECT_EQ(c.is_relocated(), m.relocation != 0.0) << m.name;
        EXPECT_NEAR(c.get_drift(), m.drift, eps) << m.name;
        // Whatever the move, the block starts where the host says.
        EXPECT_DOUBLE_EQ(c.get_block_start_position(), m.host_position) << m.name;
        EXPECT_NEAR(c.get_block_start_phase(), m.host_position - std::floor(m.host_position), eps) << m.name;
        c.advance();
        EXPECT_FALSE(c.is_relocated()) << m.name << ": the move belongs to its block";
    }
    // Running on its own tempo the clock never relocates.
    msync own;
    own.sync_to_host(512, {4, 4}, 4.0, 4.0);
    own.advance();
    own.set_block_size(512);
    EXPECT_FALSE(own.is_relocated());
    EXPECT_NEAR(own.get_block_start_position(), 4.0 + b, eps);
}

// A host gives one tempo a block: at 120 BPM for a block of 512 frames (cut in two pieces),
// then 90 BPM and a position that the change of tempo somewhere inside that block explains.
// That is a drift the tracks shift by, not a relocation; a position outside what the change
// explains (by more than the millisecond of tolerance) is a relocation.
TEST(media_synchronization, a_tempo_change_inside_the_last_block_is_a_drift_not_a_relocation) {
    const double at_120 = 256.0 / 22050.0, at_90 = 256.0 / 29400.0; // beats of 256 frames
    const double ms_at_90 = 90.0 / 60000.0;
    struct row {
        const char* name;
        double tempo;         // the host's for the second block
        double host_position; // of the second block; the first started at 4.0
        bool relocated;
    };
    const row rows[] = {
        {"changed at the block's end", 90.0, 4.0 + 2 * at_120, false},
        {"changed half way", 90.0, 4.0 + at_120 + at_90, false},
        {"changed at the block's first frame", 90.0, 4.0 + 2 * at_90, false},
        {"further back than a change explains", 90.0, 4.0 + 2 * at_90 - 2.0 * ms_at_90, true},
        {"ahead of where the block ended", 90.0, 4.0 + 2 * at_120 + 2.0 * ms_at_90, true},
        {"the same move without a change", 120.0, 4.0 + at_120 + at_90, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        msync c;
        c.sync_to_host(512, {4, 4}, 4.0, 4.0);
        c.cut_block(256);
        c.advance();
        c.cut_block(256);
        c.advance();
        c.set_tempo(r.tempo);
        c.sync_to_host(512, {4, 4}, r.host_position, 4.0);
        const double moved = r.host_position - (4.0 + 2 * at_120);
        EXPECT_EQ(c.is_relocated(), r.relocated);
        EXPECT_NEAR(c.get_relocation(), r.relocated ? moved : 0.0, eps);
        EXPECT_NEAR(c.get_drift(), r.relocated ? 0.0 : moved, eps);
        EXPECT_DOUBLE_EQ(c.get_block_start_position(), r.host_position);
        c.advance();
        EXPECT_EQ(c.get_drift(), 0.0) << "the drift belongs to its block";
        // The next block, where the host's tempo put it, plays on.
        c.sync_to_host(512, {4, 4}, r.host_position + 2 * 256.0 / c.get_frames_per_beat(), 4.0);
        EXPECT_NEAR(c.get_drift(), 0.0, eps);
        EXPECT_FALSE(c.is_relocated());
    }
}

TEST(media_synchronization, a_block_cut_into_pieces_moves_piece_by_piece) {
    const double quarter_block = 256.0 / 22050.0;
    msync c;
    c.sync_to_host(1024, {3, 4}, 2.9, 0.0);
    c.cut_block(256);
    EXPECT_NEAR(c.get_block_end_position(), 2.9 + quarter_block, eps);
    EXPECT_EQ(c.get_update_frames(), 256);
    c.advance();
    c.cut_block(256);
    EXPECT_NEAR(c.get_block_start_position(), 2.9 + quarter_block, eps);
    EXPECT_NEAR(c.get_position_advance(), quarter_block, eps);
    // The 3/4 bar line at 3.0 (0.1 beats, 2205 frames on) is crossed by the pieces.
    for (int i = 0; i < 8; ++i) {
        c.advance();
        c.cut_block(256);
    }
    EXPECT_NEAR(c.get_bar_start(), 3.0, eps);
    EXPECT_NEAR(c.get_next_bar(), 6.0, eps);
}

TEST(media_synchronization, a_new_signature_ends_the_bar_that_has_begun_one_new_bar_after_its_start) {
    msync c;
    c.sync_to_host(512, {4, 4}, 9.0, 8.0);
    c.set_time_signature({7, 8});
    EXPECT_NEAR(c.get_bar_start(), 8.0, eps);
    EXPECT_NEAR(c.get_next_bar(), 11.5, eps);
    // In 7/8 the beat of the signature is an eighth.
    EXPECT_NEAR(c.beats_to_next_beat(0.0, 0.2), 0.3, eps);
}
