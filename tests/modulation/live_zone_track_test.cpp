// Zone tracks: how a key's release ends the passes, by play mode and live flag.
#include "modulation/live_zone_track.h"

#include <gtest/gtest.h>

#include "track_fixtures.h"

using track_test::fill_region;
using track_test::rig;

TEST(live_zone_track, release_by_play_mode_and_live_flag) {
    struct release_case {
        const char* what;
        int32_t play_mode;
        bool live;
        std::size_t notes; // of the four in the bar
    };
    const release_case cases[] = {
        {"loop: the release ends the pass", 1, false, 2},
        {"play mode 2: the pass plays to its end", 2, false, 4},
        {"play mode 2, live: the next press ends it", 2, true, 2},
    };
    for (const release_case& c : cases) {
        SCOPED_TRACE(c.what);
        midi::midi_region_ex region;
        fill_region(region, 3840, {{0, 100, 60, 100}, {960, 100, 62, 100}, {1920, 100, 64, 100}, {2880, 100, 65, 100}},
                    c.play_mode);
        rig r;
        r.begin(64);
        r.engine.start_zone_track(&r.layer, &region, 60, 100, 0, 0, 0, 0, false, false, c.live, nullptr);
        r.engine.note_on_tracks(60, 100, 0);
        r.finish(64);
        r.run(33075, 64); // a beat and a half
        r.begin(64);
        if (c.live)
            r.engine.note_on_tracks(60, 100, 0);
        else
            r.engine.notify_tracks(60, 0, 0);
        r.finish(64);
        EXPECT_EQ(r.engine.size(), 0u);
        EXPECT_EQ(region.playing.get_reference_count(), 0);
        r.run(10 * 22050, 64);
        EXPECT_EQ(r.layer.of_kind(0x90).size(), c.notes);
        EXPECT_EQ(r.layer.of_kind(0x80).size(), c.notes);
        EXPECT_EQ(r.list.size(), 0u);
    }
}

TEST(live_zone_track, is_playing_region_only_in_live_mode_and_until_the_stop) {
    midi::midi_region_ex region, other;
    fill_region(region, 3840, {{0, 100, 60, 100}});
    rig r;
    r.begin(64);
    r.engine.start_zone_track(&r.layer, &region, 60, 100, 0, 0, 0, 0, false, false, false, nullptr);
    r.engine.start_zone_track(&r.layer, &region, 62, 100, 0, 0, 0, 0, false, false, true, nullptr);
    r.finish(64);
    // Only the live track answers, for its own key and region; its pass ends 4 beats after the
    // start.
    EXPECT_EQ(r.engine.start_zone_track(&r.layer, &region, 62, 100, 0, 0, 0, 0, false, false, true, nullptr), 0);
    EXPECT_NE(r.engine.start_zone_track(&r.layer, &region, 60, 100, 0, 0, 0, 0, false, false, true, nullptr), 0);
    EXPECT_NE(r.engine.start_zone_track(&r.layer, &other, 62, 100, 0, 0, 0, 0, false, false, true, nullptr), 0);
    r.engine.stop_all_tracks();
    r.list.stop_all();
    EXPECT_EQ(region.playing.get_reference_count(), 0);
    EXPECT_EQ(other.playing.get_reference_count(), 0);
}

// A looping zone track started on the next beat (beat 1) keeps its place in the song when the
// host jumps: its pattern (a note on each beat of a bar, keys 60 62 64 65, each held an eighth)
// goes on from where the song puts it, the note sounding at the jump ends at once, and a jump
// by whole bars changes nothing.
TEST(live_zone_track, a_looping_track_keeps_its_place_in_the_song_when_the_host_jumps) {
    const track_test::jump_case cases[] = {
        {"ahead into the bar", 5.37, false, 6.0, 62, true},
        {"ahead by a whole bar: nothing moves", 4.0, true, 7.0, 64, false},
        {"back before the start: the pattern comes round to its start there", 0.55, false, 1.0, 60, true},
    };
    for (const track_test::jump_case& c : cases) {
        SCOPED_TRACE(c.name);
        midi::midi_region_ex region;
        fill_region(region, 3840, {{0, 480, 60, 100}, {960, 480, 62, 100}, {1920, 480, 64, 100}, {2880, 480, 65, 100}});
        rig r;
        r.host_begin(441, 0.3);
        r.engine.start_zone_track(&r.layer, &region, 60, 100, 0, 0, 0, 6, false, false, false, nullptr);
        r.engine.note_on_tracks(60, 100, 0);
        r.finish(441);
        // Up to 2.05: beat 2's note (62) sounds, held to 2.5.
        const double next = r.host_run(0.3 + 441.0 / 22050.0, 2.05, 441);
        const std::size_t ons_before = r.layer.of_kind(0x90).size();
        const std::size_t offs_before = r.layer.of_kind(0x80).size();
        const int64_t jump_frame = r.layer.block_start;
        const double to = c.on_from_there ? next + c.jump_to : c.jump_to;
        r.host_run(to, to + 1.5, 441);
        const auto ons = r.layer.of_kind(0x90);
        const auto offs = r.layer.of_kind(0x80);
        ASSERT_GT(ons.size(), ons_before);
        EXPECT_NEAR(r.song_position(ons[ons_before].frame), c.next_note, 1.0 / 22050.0);
        EXPECT_EQ(ons[ons_before].data1, c.next_key);
        ASSERT_GT(offs.size(), offs_before);
        EXPECT_EQ(offs[offs_before].frame == jump_frame, c.cut);
    }
}
