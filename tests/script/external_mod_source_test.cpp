#include "script/external_mod_source.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "base/memory/intrusive_ptr.h"
#include "platform/pitchtime/allocation_probe.h"

using dsp::modifier::external_mod_source;

namespace {

using point = std::pair<int32_t, float>;

std::vector<point> points_of(const external_mod_source& s) {
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(s.get_lock());
    std::vector<point> out;
    for (const auto& p : s.get_points()) out.emplace_back(p.offset, p.value);
    return out;
}

void expect_points(const external_mod_source& s, const std::vector<point>& expected) {
    const std::vector<point> got = points_of(s);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].first, expected[i].first) << i;
        EXPECT_FLOAT_EQ(got[i].second, expected[i].second) << i;
    }
}

} // namespace

TEST(external_mod_source, a_source_never_set_stays_inactive) {
    external_mod_source s(2048, false, 0.25f);
    s.begin_block();
    s.end_block(512);
    EXPECT_FALSE(s.is_active());
    EXPECT_TRUE(points_of(s).empty());
    EXPECT_EQ(s.get_value(), 0.25f);
}

TEST(external_mod_source, a_first_set_ramps_from_the_initial_value) {
    external_mod_source s(2048, false, 0.0f);
    s.begin_block(); // inactive: nothing
    s.set_value(100, 1.0f);
    s.end_block(512);
    EXPECT_TRUE(s.is_active());
    expect_points(s, {{0, 0.0f}, {100, 0.0f}, {512, 412.0f / 2048.0f}});
    EXPECT_TRUE(s.is_changing());
    EXPECT_FALSE(s.is_block_open());

    // The ramp goes on across the block boundary and ends exactly 2048 frames after the set.
    s.begin_block();
    EXPECT_TRUE(s.is_block_open());
    s.end_block(512);
    expect_points(s, {{0, 412.0f / 2048.0f}, {512, 924.0f / 2048.0f}});
    for (int i = 0; i < 3; ++i) {
        s.begin_block();
        s.end_block(512);
    }
    // 100 + 2048 = 2148 = 4 x 512 + 100: the ramp ends at offset 100 of the fifth block.
    expect_points(s, {{0, 1948.0f / 2048.0f}, {100, 1.0f}, {512, 1.0f}});
    s.begin_block();
    s.end_block(512);
    expect_points(s, {{0, 1.0f}, {512, 1.0f}});
    EXPECT_FALSE(s.is_changing());
}

TEST(external_mod_source, a_second_set_at_the_same_offset_restarts_from_the_first_ramp) {
    external_mod_source s(100, true, 0.0f);
    s.begin_block();
    s.set_value(10, 1.0f);
    s.set_value(60, 0.0f); // the first ramp is at 0.5 here
    s.set_value(60, 1.0f); // dropped point, ramp restarts from 0.5
    s.end_block(110);
    expect_points(s, {{0, 0.0f}, {10, 0.0f}, {60, 0.5f}, {110, 0.75f}});
}

TEST(external_mod_source, a_ramp_that_ended_before_the_block_adds_no_corner) {
    external_mod_source s(64, true, 0.0f);
    s.begin_block();
    s.set_value(0, 1.0f);
    s.end_block(512); // ends inside: corner at 64
    expect_points(s, {{0, 0.0f}, {64, 1.0f}, {512, 1.0f}});
    s.begin_block();
    s.end_block(512);
    expect_points(s, {{0, 1.0f}, {512, 1.0f}});
    EXPECT_FALSE(s.is_changing());

    // A set long after the end jumps from the target, with no corner in the past.
    s.begin_block();
    s.set_value(200, 0.0f);
    s.end_block(512);
    expect_points(s, {{0, 1.0f}, {200, 1.0f}, {264, 0.0f}, {512, 0.0f}});
}

TEST(external_mod_source, reset_sets_the_value_at_once) {
    external_mod_source s(2048, false, 0.0f);
    s.reset(0.75f);
    EXPECT_TRUE(s.is_active());
    s.begin_block();
    s.end_block(256);
    expect_points(s, {{0, 0.75f}, {256, 0.75f}});
    EXPECT_FALSE(s.is_changing());
}

TEST(external_mod_source, add_point_keeps_offsets_strictly_increasing) {
    external_mod_source s(16, true, 0.0f);
    s.add_point(5, 1.0f);
    s.add_point(5, 2.0f);
    s.add_point(3, 3.0f);
    s.add_point(9, 4.0f);
    expect_points(s, {{5, 1.0f}, {9, 4.0f}});
}

TEST(external_mod_source, the_ramp_length_is_never_below_one_frame) {
    external_mod_source s(0, true, 0.0f);
    EXPECT_EQ(s.get_ramp_length(), 1);
    s.set_ramp_length(-3);
    EXPECT_EQ(s.get_ramp_length(), 1);
    s.begin_block();
    s.set_value(0, 1.0f);
    s.end_block(4);
    expect_points(s, {{0, 0.0f}, {1, 1.0f}, {4, 1.0f}});
}

TEST(external_mod_source, an_idle_source_keeps_its_ramp_time_in_range) {
    external_mod_source s(2048, true, 0.0f);
    s.begin_block();
    s.set_value(0, 1.0f);
    s.end_block(4096);
    // Idle blocks: the start time stops just past "long ago" and the value holds.
    for (int i = 0; i < 1000; ++i) {
        s.begin_block();
        s.end_block(4096);
    }
    s.begin_block();
    s.set_value(7, 0.5f);
    s.end_block(8);
    expect_points(s, {{0, 1.0f}, {7, 1.0f}, {8, 1.0f - 0.5f / 2048.0f}});
}

TEST(external_mod_source, blocks_and_sets_take_nothing_from_the_heap) {
    external_mod_source s(512, true, 0.0f);
    // Warm the node pool once.
    s.begin_block();
    for (int i = 0; i < 8; ++i) s.set_value(i * 10, float(i));
    s.end_block(128);
    pitchtime_fixture::allocation_probe probe;
    for (int block = 0; block < 100; ++block) {
        s.begin_block();
        for (int i = 0; i < 8; ++i) s.set_value(i * 10, float(block + i));
        s.end_block(128);
    }
    EXPECT_EQ(probe.count(), 0u);
}

TEST(external_mod_source, shared_across_threads_by_its_atomic_count) {
    memory::intrusive_ptr<external_mod_source> owner(new external_mod_source(256, false, 0.0f));
    std::atomic<bool> stop{false};
    // The editor side sets values and takes and drops holders while the audio side renders.
    std::thread editor([&] {
        for (int i = 0; i < 2000; ++i) {
            memory::intrusive_ptr<external_mod_source> holder = owner;
            holder->set_value(i % 64, float(i % 7));
        }
        stop = true;
    });
    int blocks = 0;
    while (!stop.load() || blocks < 10) {
        memory::intrusive_ptr<external_mod_source> holder = owner;
        holder->begin_block();
        holder->end_block(64);
        const std::vector<point> p = points_of(*holder);
        for (std::size_t i = 1; i < p.size(); ++i) ASSERT_LT(p[i - 1].first, p[i].first);
        ++blocks;
    }
    editor.join();
    EXPECT_EQ(owner->get_reference_count(), 1);
}
