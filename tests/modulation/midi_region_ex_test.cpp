#include "modulation/midi_region_ex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/err/exception.h"

namespace {

using midi::midi_region;
using midi::midi_region_ex;
using midi::region_play_list;

// The current list's entry count, the reference taken by get_play_list given back.
std::size_t entries_of(const midi_region_ex& r) {
    region_play_list* list = r.get_play_list();
    const std::size_t n = list ? list->get_entries().size() : 0;
    if (list) list->release();
    return n;
}

} // namespace

TEST(midi_region_ex, starts_with_an_empty_list_and_rebuilds_on_assign) {
    midi_region_ex shared;
    region_play_list* first = shared.get_play_list();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->get_entries().empty());
    EXPECT_EQ(first->get_reference_count(), 2);

    midi_region source;
    source.end = 3840;
    source.grid = 21; // the copy's grid decides
    source.add_event(1, 0, 10, 0, 60, 100);
    source.add_event(1, 100, 110, 0, 62, 100);
    shared.assign_and_rebuild(source);
    EXPECT_EQ(shared.get_events(), source.get_events());
    EXPECT_EQ(entries_of(shared), 1u);
    // The old list lives on for the holder that still has it.
    EXPECT_EQ(first->get_reference_count(), 1);
    first->release();
}

TEST(midi_region_ex, shared_copies_hold_the_same_list) {
    midi_region_ex a;
    midi_region source;
    source.end = 960;
    source.add_event(1, 0, 10, 0, 60, 100);
    a.assign_and_rebuild(source);

    midi_region_ex* copy = midi_region_ex::copy_shared(a);
    midi_region_ex b;
    b.assign_shared(a);
    region_play_list* la = a.get_play_list();
    region_play_list* lc = copy->get_play_list();
    region_play_list* lb = b.get_play_list();
    EXPECT_EQ(la, lb);
    EXPECT_EQ(la, lc);
    EXPECT_EQ(la->get_reference_count(), 6);
    EXPECT_EQ(copy->get_events(), a.get_events());
    EXPECT_EQ(copy->playing.get_reference_count(), 0);
    la->release();
    lb->release();
    lc->release();
    delete copy;
    EXPECT_EQ(entries_of(b), 1u);
}

TEST(midi_region_ex, load_with_play_list_and_a_refused_chunk) {
    midi_region source;
    source.end = 960;
    source.add_event(1, 0, 10, 0, 60, 100);
    std::vector<uint8_t> bytes(source.chunk_size());
    ASSERT_TRUE(source.write_chunk(bytes.data(), bytes.size()));

    midi_region_ex r;
    r.load_with_play_list(bytes.data(), bytes.size());
    EXPECT_EQ(entries_of(r), 1u);

    bytes[8 + 3] = 0xED; // version 1005
    EXPECT_THROW(r.load_with_play_list(bytes.data(), bytes.size()), err::runtime_error);
    EXPECT_TRUE(r.get_events().empty());
    EXPECT_EQ(entries_of(r), 0u);
}

// An audio-side reader taking and dropping lists while the editor swaps them in.
TEST(midi_region_ex, readers_never_see_a_half_exchanged_list) {
    midi_region_ex shared;
    midi_region source;
    source.end = 960;
    source.add_event(1, 0, 10, 0, 60, 100);
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done.load()) {
            region_play_list* list = shared.get_play_list();
            if (list) {
                EXPECT_LE(list->get_entries().size(), 1u);
                list->release_deferred();
            }
        }
    });
    for (int i = 0; i < 300; ++i) shared.assign_and_rebuild(source);
    done = true;
    reader.join();
    region_play_list::free_deferred();
    EXPECT_EQ(entries_of(shared), 1u);
}

TEST(midi_region_ex, a_shared_copy_never_takes_half_an_edit) {
    // The editor moves the window while a track copies the region to play it.
    midi_region_ex zone_region;
    zone_region.start = 0;
    zone_region.end = 960;
    zone_region.signature.numerator = 1;
    std::atomic<bool> done{false};
    std::thread player([&] {
        midi_region_ex track_region;
        track_region.reserve_events(4);
        while (!done.load()) {
            track_region.assign_shared(zone_region);
            EXPECT_EQ(track_region.start, track_region.end - 960);
            EXPECT_EQ(track_region.signature.numerator, int8_t(track_region.start % 7 + 1));
        }
    });
    for (int32_t i = 0; i < 20000; ++i)
        zone_region.edit_events([i](midi_region& r) {
            r.start = i;
            r.signature.numerator = int8_t(i % 7 + 1);
            r.end = i + 960;
        });
    done = true;
    player.join();
}
