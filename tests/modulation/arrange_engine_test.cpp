// The arrange engine's track list: ids, key handling, live and cut rules, deletion, the
// regions' playing counts on every path, and no heap in steady state.
#include "modulation/arrange_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

#include "platform/pitchtime/allocation_probe.h"
#include "track_fixtures.h"

using track_test::fill_region;
using track_test::rig;

namespace {

constexpr int64_t beat = 22050;

int32_t start_key(rig& r, midi::midi_region_ex& region, int32_t key, int32_t frame, bool live = false,
                  int32_t cut = 0, int32_t mode = 0) {
    return r.engine.start_zone_track(&r.layer, &region, key, 100, frame, 0, cut, mode, false, false, live, nullptr);
}

// Clears its flag in its first block.
class one_block_track final : public midi::track {
public:
    explicit one_block_track(media_synchronization* clock) : track(clock, 0) {}
    void note_on(int32_t, int32_t, int32_t, int32_t) override {}
    void note_off(int32_t, int32_t, int32_t, int32_t) override {}
    void process_block() override { active_ = false; }
};

} // namespace

TEST(arrange_engine, ids_and_note_off_by_id) {
    midi::midi_region_ex region;
    rig r;
    fill_region(region, 3840, {{0, 3000, 60, 100}});
    r.begin(64);
    const int32_t a = start_key(r, region, 60, 0);
    const int32_t b = start_key(r, region, 64, 10);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    r.finish(64);
    r.run(beat, 64);
    ASSERT_EQ(r.list.size(), 2u);
    r.begin(64);
    r.list.note_off_by_id(a, 0, 0);
    r.finish(64);
    // The other key's pass plays on.
    ASSERT_EQ(r.list.size(), 1u);
    EXPECT_EQ(r.list.at(0)->get_id(), b);
    EXPECT_EQ(r.layer.of_kind(0x80).size(), 1u);
}

TEST(arrange_engine, is_track_active_and_deletion_in_the_same_process) {
    midi::midi_region_ex region;
    rig r;
    fill_region(region, 3840, {{0, 100, 60, 100}});
    EXPECT_FALSE(r.engine.is_track_active(1)); // never given
    r.begin(64);
    const int32_t id = start_key(r, region, 60, 0);
    EXPECT_TRUE(r.engine.is_track_active(id));
    r.finish(64);
    r.begin(64);
    r.engine.notify_tracks(60, 0, 0);
    r.finish(64);
    EXPECT_FALSE(r.engine.is_track_active(id)); // deleted
    EXPECT_EQ(r.engine.size(), 0u);

    r.engine.add_track(new one_block_track(&r.clock));
    EXPECT_EQ(r.engine.size(), 1u);
    r.block(64);
    EXPECT_EQ(r.engine.size(), 0u);
}

TEST(arrange_engine, notify_minus_one_ends_the_preview_only) {
    midi::midi_region_ex region;
    rig r;
    fill_region(region, 3840, {{0, 3000, 60, 100}});
    r.begin(64);
    const int32_t keyed = start_key(r, region, 60, 0);
    const int32_t preview =
        r.engine.start_preview_track(&r.layer, &region, -1, 127, 0, 0, 0, 0, false, false, nullptr, false);
    r.finish(64);
    r.begin(64);
    r.engine.notify_tracks(-1, 0, 0);
    r.finish(64);
    EXPECT_FALSE(r.engine.is_track_active(preview));
    EXPECT_TRUE(r.engine.is_track_active(keyed));
    EXPECT_EQ(r.list.size(), 1u);
}

TEST(arrange_engine, preview_on_its_own_clock_follows_the_region_tempo) {
    midi::midi_region_ex region;
    rig r(120.0);
    midi::midi_region m(960);
    m.add_event(midi::region_event::kind_note, 960, 100, 0, 60, 100);
    m.end = 3840;
    m.tempo = 60.0f;
    region.assign_and_rebuild(m);
    r.begin(64);
    r.engine.start_preview_track(&r.layer, &region, -1, 127, 0, 0, 0, 0, false, false, nullptr, true);
    r.finish(64);
    r.run(2 * 44100, 64);
    // One beat at 60 BPM is 44100 frames, whatever the layer's tempo.
    EXPECT_EQ(r.layer.frames_of(0x90), std::vector<int64_t>{44100});
}

TEST(arrange_engine, live_flag_refuses_a_second_track_and_the_next_press_stops) {
    midi::midi_region_ex region;
    rig r;
    fill_region(region, 3840, {{0, 3000, 60, 100}});
    r.begin(64);
    const int32_t first = start_key(r, region, 60, 0, true);
    r.engine.note_on_tracks(60, 100, 0); // the press that started it
    r.finish(64);
    EXPECT_NE(first, 0);
    r.run(beat, 64);
    EXPECT_TRUE(r.engine.is_track_active(first));
    r.begin(64);
    EXPECT_EQ(start_key(r, region, 60, 5, true), 0);
    r.engine.note_on_tracks(60, 100, 5);
    r.finish(64);
    EXPECT_FALSE(r.engine.is_track_active(first));
    EXPECT_EQ(region.playing.get_reference_count(), 0);
}

// On a layer that hears every channel a zone track belongs to its key's channel: another
// channel's press of the key starts a track of its own in live mode and stops nothing, another
// channel's release ends nothing, and an all-sound-off of a channel ends that channel's track
// with the notes its pass holds; every_channel (a layer that merges channels) ends them all,
// their passes silent, as the layer's all-sound-off silences every voice.
TEST(arrange_engine, zone_tracks_belong_to_the_channel_of_their_key) {
    midi::midi_region_ex region;
    fill_region(region, 3840, {{0, 3000, 60, 100}});
    const auto start_on = [&](rig& r, int32_t channel, bool live, int32_t frame = 0) {
        return r.engine.start_zone_track(&r.layer, &region, 60, 100, frame, 0, 0, 0, false, false, live, nullptr,
                                         channel);
    };
    {
        SCOPED_TRACE("live mode");
        rig r;
        r.begin(64);
        const int32_t first = start_on(r, 0, true);
        r.engine.note_on_tracks(60, 100, 0, 0);
        r.finish(64);
        r.run(beat, 64);
        r.begin(64);
        const int32_t second = start_on(r, 1, true, 5);
        r.engine.note_on_tracks(60, 100, 5, 1);
        r.finish(64);
        EXPECT_NE(second, 0);
        EXPECT_TRUE(r.engine.is_track_active(first));
        EXPECT_TRUE(r.engine.is_track_active(second));
    }
    const struct {
        const char* name;
        std::function<void(rig&)> act;
        bool first_plays, second_plays;
    } rows[] = {
        {"the other channel's release", [](rig& r) { r.engine.notify_tracks(60, 0, 3, 1); }, true, false},
        {"an all-sound-off of the first channel", [](rig& r) { r.engine.sound_off(0); }, false, true},
        {"an all-sound-off of a channel that holds nothing", [](rig& r) { r.engine.sound_off(5); }, true, true},
        {"an all-sound-off of every channel", [](rig& r) { r.engine.sound_off(midi::every_channel); }, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        rig r;
        r.begin(64);
        const int32_t first = start_on(r, 0, false);
        const int32_t second = start_on(r, 1, false);
        r.finish(64);
        r.run(beat / 4, 64);
        r.begin(64);
        row.act(r);
        r.finish(64);
        EXPECT_EQ(r.engine.is_track_active(first), row.first_plays);
        EXPECT_EQ(r.engine.is_track_active(second), row.second_plays);
        // A pass that one channel's sound-off ended let go of its note.
        const std::size_t ended = std::size_t(!row.first_plays) + std::size_t(!row.second_plays);
        EXPECT_EQ(r.layer.of_kind(0x80).size(), ended == 2 ? 0u : ended);
    }
}

TEST(arrange_engine, cut_stops_the_other_cut_tracks_where_the_new_one_starts) {
    midi::midi_region_ex region_a, region_b;
    rig r;
    fill_region(region_a, 3840, {{0, 3800, 60, 100}});
    fill_region(region_b, 3840, {{0, 100, 62, 100}});
    r.begin(64);
    start_key(r, region_a, 60, 0, false, 1);
    r.finish(64);
    r.run(beat / 2, 64);
    // Start mode 5 waits for the next beat: the first track stops there, not at the press.
    r.begin(64);
    start_key(r, region_b, 62, 0, false, 1, 5);
    r.finish(64);
    r.run(2 * beat, 64);
    const auto off = r.layer.of_kind(0x80);
    ASSERT_FALSE(off.empty());
    EXPECT_EQ(off[0].data1, 60);
    // The stop is truncated to whole ticks from the start of its block, the note-off one frame
    // after it.
    const double frames_per_tick = 22050.0 / 960.0;
    const int64_t b = beat / 64 * 64;
    EXPECT_EQ(off[0].frame, b + int64_t(std::floor(double(beat - b) / frames_per_tick) * frames_per_tick) + 1);
    EXPECT_EQ(region_a.playing.get_reference_count(), 0);
}

TEST(arrange_engine, playing_counts_balance_on_every_path) {
    enum path { release, cut, stop_all, engine_gone, finished };
    for (const path p : {release, cut, stop_all, engine_gone, finished}) {
        SCOPED_TRACE(int(p));
        midi::midi_region_ex region;
        fill_region(region, 960, {{0, 100, 60, 100}}, p == finished ? 0 : 1);
        {
            rig r;
            r.begin(64);
            start_key(r, region, 60, 0, false, 1);
            r.finish(64);
            EXPECT_EQ(region.playing.get_reference_count(), 1);
            r.run(beat, 64);
            r.begin(64);
            switch (p) {
            case release: r.engine.notify_tracks(60, 0, 3); break;
            case cut: start_key(r, region, 61, 0, false, 1); break;
            case stop_all:
                r.engine.stop_all_tracks();
                r.list.stop_all();
                break;
            default: break;
            }
            r.finish(64);
            r.run(3 * beat, 64);
            if (p == cut) {
                EXPECT_EQ(region.playing.get_reference_count(), 1); // the new track only
                r.begin(64);
                r.engine.notify_tracks(61, 0, 0);
                r.finish(64);
            }
            if (p != engine_gone) {
                EXPECT_EQ(region.playing.get_reference_count(), 0);
            }
        }
        EXPECT_EQ(region.playing.get_reference_count(), 0);
    }
}

TEST(arrange_engine, an_empty_pool_refuses_and_counts) {
    media_synchronization clock;
    track_test::recorder layer;
    midi::play_back_list list(&clock, 8, 16);
    midi::arrange_engine engine(&list, &clock, 2, 1);
    midi::midi_region_ex region;
    fill_region(region, 960, {{0, 100, 60, 100}});
    clock.set_block_size(64);
    EXPECT_NE(engine.start_zone_track(&layer, &region, 60, 100, 0, 0, 0, 0, false, false, false, nullptr), 0);
    EXPECT_NE(engine.start_zone_track(&layer, &region, 61, 100, 0, 0, 0, 0, false, false, false, nullptr), 0);
    EXPECT_EQ(engine.start_zone_track(&layer, &region, 62, 100, 0, 0, 0, 0, false, false, false, nullptr), 0);
    EXPECT_EQ(engine.get_refused(), 1);
    EXPECT_EQ(region.playing.get_reference_count(), 2);
    engine.stop_all_tracks();
    EXPECT_EQ(region.playing.get_reference_count(), 0);
}

TEST(arrange_engine, no_heap_in_process_and_at_pass_starts) {
    midi::midi_region_ex region;
    rig r;
    // Short bars so that several passes start inside the probe.
    fill_region(region, 480, {{0, 100, 60, 100}, {120, 300, 64, 90}, {240, 400, 67, 80}});
    r.begin(64);
    start_key(r, region, 60, 0);
    start_key(r, region, 48, 7);
    r.finish(64);
    r.run(beat, 64);
    pitchtime_fixture::allocation_probe probe;
    r.run(4 * beat, 64);
    r.begin(64);
    start_key(r, region, 50, 3);
    r.engine.notify_tracks(60, 0, 10);
    r.finish(64);
    r.run(5 * beat, 64);
    EXPECT_EQ(probe.count(), 0u);
    EXPECT_GT(r.layer.of_kind(0x90).size(), 20u);
}

TEST(arrange_engine, editor_rebuilds_the_play_list_while_a_track_plays_it) {
    midi::midi_region_ex region;
    rig r;
    fill_region(region, 480, {{0, 100, 60, 100}, {240, 100, 64, 100}});
    r.begin(64);
    start_key(r, region, 60, 0);
    r.finish(64);
    std::atomic<bool> done{false};
    std::thread editor([&] {
        for (int i = 0; !done.load(); ++i) {
            midi::midi_region m(960);
            m.add_event(midi::region_event::kind_note, (i * 37) % 400, 50, 0, uint8_t(40 + i % 40), 100);
            m.end = 480;
            region.assign_and_rebuild(m);
            midi::region_play_list::free_deferred();
        }
    });
    r.run(20 * beat, 64);
    done = true;
    editor.join();
    midi::region_play_list::free_deferred();
    EXPECT_FALSE(r.layer.offset_outside_block);
    EXPECT_GT(r.layer.of_kind(0x90).size(), 10u);
}
