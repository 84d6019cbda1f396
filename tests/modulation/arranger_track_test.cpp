// The arranger track: which pattern a chord plays, transposed how, with which scale row; pass
// ends against chord changes, continue, latch, keyswitch banks, stops, and no heap use on the
// audio thread.
#include "modulation/arranger_track.h"

#include <gtest/gtest.h>

#include "arranger_fixtures.h"
#include "platform/pitchtime/allocation_probe.h"

using namespace dsp::sampler;
using arranger_test::beats_from;
using arranger_test::pattern;
using arranger_test::rig;

namespace {

constexpr int32_t beat = 22050; // frames per beat at 120 bpm and 44.1 kHz

TEST(arranger_track, medium_follows_the_fallback_chain_and_sounds_note_60_on_the_root) {
    struct row {
        std::initializer_list<int32_t> chord;
        int32_t pattern_type; // the only pattern of the bank
        int32_t slot;
        int32_t first_note; // of the pattern's note 60
    };
    const row rows[] = {
        {{60, 63, 67}, 1, 1, 60}, // C minor: 7 -> 6 -> 1
        {{62, 65, 69}, 1, 1, 62}, // D minor on its root
        {{60, 63, 67}, 6, 6, 60}, // the chain stops at the first pattern found
        {{57, 60, 64}, 1, 1, 57}, // A minor
        {{60, 63, 67}, 17, 0, -1}, // "sus 4" is not on the chain: nothing plays
    };
    for (const row& r : rows) {
        rig g(arranger_dsp_module::mode_medium);
        g.module->set_track_region(0, r.pattern_type, pattern({{0, 240, 60, 100}}));
        g.press_block(r.chord);
        ASSERT_NE(g.track(), nullptr);
        EXPECT_EQ(g.track()->get_slot(), r.slot);
        const auto ons = g.note_ons();
        if (r.first_note < 0) {
            EXPECT_TRUE(ons.empty());
        } else {
            ASSERT_FALSE(ons.empty());
            EXPECT_EQ(ons[0], std::make_pair(int64_t(0), r.first_note));
        }
    }
}

TEST(arranger_track, slots_transposes_and_scale_rows_of_the_four_modes) {
    using M = arranger_dsp_module;
    struct row {
        int32_t mode, options, key;
        std::initializer_list<int32_t> chord;
        int32_t slot, transpose, scale_row;
    };
    const row rows[] = {
        // easy: 1 for major-like, 6 for minor; transpose root - 60
        {M::mode_easy, 0, 0, {60, 64, 67}, 1, 0, 0},
        {M::mode_easy, 0, 0, {57, 60, 64}, 6, -3, 0},
        // the harmoniser in C: A minor row 0, D minor row 3, G major row 7
        {M::mode_easy, M::option_harmoniser, 0, {57, 60, 64}, 6, -3, 0},
        {M::mode_easy, M::option_harmoniser, 0, {62, 65, 69}, 6, 2, 3},
        {M::mode_easy, M::option_harmoniser, 0, {55, 59, 62}, 1, -5, 7},
        // in D, a C chord lies below the key: e = -2 is taken as 10 (row 2), never a negative index
        {M::mode_medium, M::option_harmoniser, 2, {48, 52, 55}, 3, -12, 2},
        {M::mode_medium, 0, 0, {62, 66, 69}, 3, 2, 0},
        // complex: (e mod 12) * 256 + type; transpose the key, plus whole octaves of e - 60 with bit 6
        {M::mode_complex, 0, 2, {50, 54, 57}, 3, 2, 0},
        {M::mode_complex, M::option_octave_follow, 2, {50, 54, 57}, 3, -10, 0},
        {M::mode_complex, 0, 2, {48, 52, 55}, 10 * 256 + 3, 2, 0},
        {M::mode_complex, M::option_octave_follow, 2, {48, 52, 55}, 10 * 256 + 3, -22, 0},
        {M::mode_complex, M::option_octave_follow, 2, {74, 77, 81}, 7, 14, 0},
        // single: 3072 + the root note, no transpose
        {M::mode_single, 0, 0, {60}, 3132, 0, 0},
        {M::mode_single, M::option_harmoniser, 5, {43}, 3115, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "mode " << r.mode << " options " << r.options << " slot " << r.slot);
        rig g(r.mode, r.options, r.key);
        g.module->set_track_region(0, r.slot, beats_from(60));
        g.press_block(r.chord);
        ASSERT_NE(g.track(), nullptr);
        EXPECT_EQ(g.track()->get_slot(), r.slot);
        EXPECT_EQ(g.track()->get_transpose(), r.transpose);
        EXPECT_EQ(g.track()->get_scale_row(), r.scale_row);
    }
}

TEST(arranger_track, complex_follows_the_chain_within_the_chords_root) {
    rig g(arranger_dsp_module::mode_complex, 0, 0);
    g.module->set_track_region(0, 2 * 256 + 1, beats_from(60)); // D, type 1
    g.module->set_track_region(0, 1, beats_from(60));           // C, type 1
    g.press_block({62, 65, 69}); // D minor: 2*256 + 7 -> 6 -> 1
    ASSERT_NE(g.track(), nullptr);
    EXPECT_EQ(g.track()->get_slot(), 2 * 256 + 1);
}

TEST(arranger_track, continue_starts_the_new_pattern_where_the_old_one_had_reached) {
    for (const bool keep_going : {true, false}) {
        rig g(arranger_dsp_module::mode_easy, keep_going ? arranger_dsp_module::option_continue : 0);
        g.module->set_track_region(0, 1, beats_from(60));
        g.press_block({60, 64, 67});
        g.run(beat * 3 / 2, 441); // 1.5 beats
        g.begin(441);
        g.press({65, 69, 72}); // F major, then C major let go of
        g.release({60, 64, 67});
        g.finish(441);
        g.run(beat * 3, 441);
        const auto ons = g.note_ons(beat * 3 / 2);
        ASSERT_FALSE(ons.empty());
        // From 1.5 beats the new pass plays the note of beat 2 (64 + 5) at beat 2; from 0 its
        // first note (60 + 5) at once.
        if (keep_going)
            EXPECT_EQ(ons[0], std::make_pair(int64_t(2 * beat), 69));
        else
            EXPECT_EQ(ons[0], std::make_pair(int64_t(beat * 3 / 2), 65));
    }
}

// The host plays from 0.3; the chord pressed there starts its pattern (a note a beat: 60 62 64
// 65) on beat 1. When the host jumps at 2.05 the pattern goes on from where the song puts it;
// a jump by whole bars changes nothing.
TEST(arranger_track, a_host_jump_keeps_the_pattern_in_its_place_in_the_song) {
    const track_test::jump_case cases[] = {
        {"ahead into the bar", 5.37, false, 6.0, 62},
        {"ahead by a whole bar: nothing moves", 4.0, true, 7.0, 64},
        {"back before the pattern's start", 0.55, false, 1.0, 60},
    };
    for (const track_test::jump_case& c : cases) {
        SCOPED_TRACE(c.name);
        rig g(arranger_dsp_module::mode_easy, 0, 0, arranger_dsp_module::start_next_count);
        g.module->set_track_region(0, 1, beats_from(60));
        g.host_begin(441, 0.3);
        g.press({60, 64, 67});
        g.finish(441);
        const double next = g.host_run(0.3 + 441.0 / beat, 2.05, 441);
        const std::size_t before = g.note_ons().size();
        ASSERT_EQ(before, 2u);
        const double to = c.on_from_there ? next + c.jump_to : c.jump_to;
        g.host_run(to, to + 1.5, 441);
        const auto ons = g.note_ons();
        ASSERT_GT(ons.size(), before);
        EXPECT_NEAR(g.song_position(ons[before].first), c.next_note, 1.0 / beat);
        EXPECT_EQ(ons[before].second, c.next_key);
    }
}

TEST(arranger_track, pass_ends_restart_the_pattern_and_release_stops_the_track) {
    rig g(arranger_dsp_module::mode_easy);
    g.module->set_track_region(0, 1, pattern({{0, 240, 60, 100}}, 1920)); // 2 beats
    g.press_block({60, 64, 67});
    g.run(5 * beat, 441);
    const auto ons = g.note_ons();
    ASSERT_EQ(ons.size(), 3u);
    EXPECT_EQ(ons[1].first, 2 * beat);
    EXPECT_EQ(ons[2].first, 4 * beat);
    EXPECT_EQ(g.module->get_playing_count(), 1);
    g.begin(441);
    g.release({60, 64, 67}, 100);
    g.finish(441);
    EXPECT_EQ(g.module->get_playing_count(), 0);
    EXPECT_EQ(g.track(), nullptr);
    EXPECT_EQ(g.engine.size(), 0u);
    g.run(10 * beat, 441);
    EXPECT_EQ(g.note_ons().size(), 3u);
    // Every note that sounded has ended.
    EXPECT_EQ(g.layer.of_kind(0x80).size(), 3u);
}

TEST(arranger_track, latch_keeps_playing_the_same_chord_stops_another_switches) {
    rig g(arranger_dsp_module::mode_medium, arranger_dsp_module::option_latch);
    g.module->set_track_region(0, 1, beats_from(60));
    g.module->set_track_region(0, 7, beats_from(72));
    g.press_block({60, 64, 67});
    g.begin(441);
    g.release({60, 64, 67});
    g.finish(441);
    g.run(2 * beat + 4410, 441);
    ASSERT_NE(g.track(), nullptr);
    EXPECT_EQ(g.note_ons(beat).size(), 2u); // the notes of beats 1 and 2 still came

    g.press_block({57, 60, 64}); // A minor: the type-7 pattern on A
    ASSERT_NE(g.track(), nullptr);
    EXPECT_EQ(g.track()->get_slot(), 7);
    const int64_t switched = g.layer.block_start - 441;
    EXPECT_EQ(g.note_ons(switched).at(0).second, 72 - 3);

    g.begin(441);
    g.release({57, 60, 64});
    g.finish(441);
    g.press_block({57, 60, 64}); // the same chord again: stop
    EXPECT_EQ(g.track(), nullptr);
    EXPECT_EQ(g.module->get_playing_count(), 0);
    const int64_t stopped = g.layer.block_start;
    g.run(stopped + 4 * beat, 441);
    EXPECT_TRUE(g.note_ons(stopped).empty());
}

TEST(arranger_track, a_keyswitch_selects_its_bank_at_the_retrigger_time_and_is_not_played) {
    rig g(arranger_dsp_module::mode_easy, 0, 0, arranger_dsp_module::start_next_bar);
    g.module->add_bank(1, 36);
    g.module->set_track_region(0, 1, beats_from(60));
    g.module->set_track_region(1, 1, beats_from(84));
    g.block(441);
    g.press_block({60, 64, 67}); // past the bar line at 0: plays from the next one, beat 4
    g.run(5 * beat, 441);
    g.begin(441);
    EXPECT_TRUE(g.module->hold_note(36, 100));
    g.press({36}, 100);
    g.finish(441);
    EXPECT_EQ(g.module->get_playing_bank(), 1);
    EXPECT_EQ(g.module->get_chord().type, 3); // C major still: 36 is not held
    g.run(9 * beat - 441, 441);
    const auto ons = g.note_ons();
    ASSERT_EQ(ons.size(), 5u);
    EXPECT_EQ(ons[0], std::make_pair(int64_t(4 * beat), 60));
    EXPECT_EQ(ons[3], std::make_pair(int64_t(7 * beat), 65));
    EXPECT_EQ(ons[4], std::make_pair(int64_t(8 * beat), 84)); // the bank-1 pattern from the next bar line
}

TEST(arranger_track, the_default_bank_does_not_swallow_note_0) {
    rig g(arranger_dsp_module::mode_single);
    EXPECT_FALSE(g.module->hold_note(0, 100));
    EXPECT_EQ(g.module->get_banks().size(), 1u);
    EXPECT_EQ(g.module->get_banks()[0].keyswitch, -1);
}

TEST(arranger_track, notes_outside_the_table_and_the_preview_end_are_ignored) {
    rig g(arranger_dsp_module::mode_easy);
    g.module->set_track_region(0, 1, beats_from(60));
    g.table[50] = 0;
    g.press_block({60, 64, 67});
    g.begin(441);
    g.press({50});
    g.engine.notify_tracks(-1, 0, 0);
    g.release({50});
    g.finish(441);
    ASSERT_NE(g.track(), nullptr);
    EXPECT_EQ(g.track()->get_slot(), 1);
    EXPECT_EQ(g.track()->get_chord().root, 60);
}

TEST(arranger_track, stopping_the_tracks_before_the_module_goes) {
    rig g(arranger_dsp_module::mode_easy);
    g.module->set_track_region(0, 1, beats_from(60));
    g.press_block({60, 64, 67});
    EXPECT_EQ(g.module->get_playing_count(), 1);
    g.module->stop_tracks(g.engine);
    EXPECT_EQ(g.module->get_playing_count(), 0);
    EXPECT_EQ(g.engine.size(), 0u);
    // A new note starts a new track.
    g.press_block({62, 65, 69});
    EXPECT_EQ(g.module->get_playing_count(), 1);
}

TEST(arranger_track, chord_changes_take_nothing_from_the_heap) {
    rig g(arranger_dsp_module::mode_easy);
    g.module->set_track_region(0, 1, beats_from(60));
    g.module->set_track_region(0, 6, beats_from(60));
    g.press_block({60, 64, 67}, 256);
    g.run(2 * beat, 256);
    const int64_t from = g.layer.block_start;
    pitchtime_fixture::allocation_probe probe;
    for (int i = 0; i < 16; ++i) {
        // A minor and C major by turns: each change starts a pass with a note at once.
        g.begin(256);
        g.press({i % 2 ? 67 : 57});
        g.release({i % 2 ? 57 : 67});
        g.finish(256);
    }
    g.run(g.layer.block_start + 4 * beat, 256);
    EXPECT_EQ(probe.count(), 0u);
    EXPECT_GE(g.note_ons(from).size(), 16u);
}

} // namespace
