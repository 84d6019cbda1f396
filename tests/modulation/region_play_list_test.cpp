#include "modulation/region_play_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/tools/random.h"

namespace {

using midi::midi_region;
using midi::play_list_event;
using midi::region_play_list;

// A list that the test owns through one reference.
struct held_list {
    region_play_list* list = new region_play_list();
    held_list() { list->take_reference(); }
    ~held_list() { list->release(); }
    region_play_list* operator->() const { return list; }
};

std::vector<int32_t> times(const region_play_list& list) {
    std::vector<int32_t> out;
    for (const play_list_event& e : list.get_entries()) out.push_back(e.time);
    return out;
}

} // namespace

TEST(region_play_list, window_and_sixteenth_grid) {
    midi_region r;
    for (int32_t start : {100, 240, 241, 242, 480, 500, 960, 1199, 1201, 1440, 2400, 2401})
        r.add_event(1, start, start + 10, 1, 60, 100);
    r.start = 240;
    r.end = 2400;
    const struct {
        double grid;
        std::vector<int32_t> times;
    } cases[] = {
        {0.25, {0, 1, 240, 720, 961, 1200}},
        {0.0, {0, 1, 2, 240, 260, 720, 959, 961, 1200}},
    };
    for (const auto& c : cases) {
        held_list list;
        list->build(r, 0, c.grid);
        EXPECT_EQ(times(*list.list), c.times) << c.grid;
        EXPECT_EQ(list->get_window_length(), 2160);
        EXPECT_EQ(list->get_resolution(), 960);
        EXPECT_EQ(list->get_change_counter(), r.change_counter);
    }
    held_list list;
    list->build(r, 0, 0.25);
    const play_list_event& first = list->get_entries()[0];
    EXPECT_EQ(first.length, 10);
    EXPECT_EQ(first.status, 0x91);
    EXPECT_EQ(first.data1, 60);
    EXPECT_EQ(first.data2, 100);
}

TEST(region_play_list, equal_times_in_reverse_insertion_and_statuses_by_kind) {
    midi_region r;
    r.end = 1000;
    r.add_event(3, 10, 0, 2, 7, 1);
    r.add_event(6, 5, 0, 0, 1, 2);
    r.add_event(4, 10, 0, 15, 9, 0);
    held_list list;
    list->build(r, 0, 0.0);
    const auto& entries = list->get_entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].status, 0xE0);
    // The region holds the program change before the control change (added later, same
    // start); the list puts equal times in reverse order once more.
    EXPECT_EQ(entries[1].status, 0xB2);
    EXPECT_EQ(entries[2].status, 0xCF);
}

TEST(region_play_list, jitter_is_repeatable_bounded_and_leaves_the_shared_generator_alone) {
    midi_region r;
    r.end = 100000;
    for (int32_t i = 0; i < 200; ++i) r.add_event(1, i * 400, i * 400 + 10, 0, 60, 100);

    tools::random_seed(1234);
    const uint32_t expected_next = tools::random_next();
    tools::random_seed(1234);

    held_list a, b, c;
    a->build(r, 100, 0.0, 1);
    b->build(r, 100, 0.0, 1);
    c->build(r, 100, 0.0, 2);
    EXPECT_EQ(tools::random_next(), expected_next);
    EXPECT_EQ(times(*a.list), times(*b.list));
    EXPECT_NE(times(*a.list), times(*c.list));
    bool moved = false;
    for (std::size_t i = 0; i < 200; ++i) {
        const int32_t shift = a->get_entries()[i].time - int32_t(i) * 400;
        EXPECT_GE(shift, 0);
        EXPECT_LE(shift, 100);
        moved |= shift != 0;
    }
    EXPECT_TRUE(moved);
}

TEST(region_play_list, a_last_release_on_the_audio_thread_is_freed_later) {
    region_play_list::free_deferred();
    auto* list = new region_play_list();
    list->take_reference();
    list->take_reference();
    list->release_deferred();
    EXPECT_EQ(region_play_list::free_deferred(), 0);
    list->release_deferred();
    EXPECT_EQ(region_play_list::free_deferred(), 1);
    EXPECT_EQ(region_play_list::free_deferred(), 0);
}
