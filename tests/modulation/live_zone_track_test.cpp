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
