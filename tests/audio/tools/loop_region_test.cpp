#include "audio/tools/loop_region.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using audio::loop_region;

struct words {
    int32_t start, end, crossfade;
};

void expect_words(const loop_region& r, words w) {
    EXPECT_EQ(r.get_start(), w.start);
    EXPECT_EQ(r.get_end(), w.end);
    EXPECT_EQ(r.get_crossfade(), w.crossfade);
}

TEST(LoopRegion, ConstructionKeepsStartBelowEndAndTheCrossfadeInside) {
    struct row {
        const char* name;
        int32_t start, end, crossfade;
        words expected;
    } rows[] = {
        {"plain", 10, 100, 5, {10, 100, 5}},
        {"start at end", 10, 10, 0, {0, 10, 0}},
        {"start past end", 50, 10, 0, {0, 10, 0}},
        {"both zero", 0, 0, 0, {0, 1, 0}},
        {"crossfade over the start", 10, 100, 40, {10, 100, 10}},
        {"crossfade over the loop", 80, 100, 40, {80, 100, 20}},
        {"negative start", -5, 100, 0, {0, 100, 0}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const loop_region region(1, r.start, r.end, r.crossfade, 7);
        expect_words(region, r.expected);
        EXPECT_EQ(region.get_mode(), 1);
        EXPECT_EQ(region.get_fifth(), 7);
    }
}

TEST(LoopRegion, SettersKeepTheInvariants) {
    struct row {
        const char* name;
        loop_region region;
        std::function<void(loop_region&)> change;
        words expected;
    } rows[] = {
        {"end 0 with start 5", loop_region(1, 5, 100, 5, 0), [](loop_region& r) { r.set_end(0); }, {0, 1, 0}},
        {"end below start", loop_region(1, 50, 100, 20, 0), [](loop_region& r) { r.set_end(30); }, {29, 30, 1}},
        {"start past end", loop_region(1, 10, 20, 5, 0), [](loop_region& r) { r.set_start(25); }, {25, 26, 1}},
        {"start inside", loop_region(1, 10, 100, 10, 0), [](loop_region& r) { r.set_start(3); }, {3, 100, 3}},
        {"crossfade longer than the loop", loop_region(1, 60, 100, 0, 0), [](loop_region& r) { r.set_crossfade(500); },
         {60, 100, 40}},
        {"crossfade longer than the start", loop_region(1, 6, 100, 0, 0), [](loop_region& r) { r.set_crossfade(50); },
         {6, 100, 6}},
        {"largest start", loop_region(1, 6, 100, 0, 0), [](loop_region& r) { r.set_start(INT32_MAX); },
         {INT32_MAX - 1, INT32_MAX, 0}},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.name);
        r.change(r.region);
        expect_words(r.region, r.expected);
    }
}

TEST(LoopRegion, DefaultIsAllZeroAndCopiesAreCorrectedLikeConstruction) {
    const loop_region none;
    expect_words(none, {0, 0, 0});
    EXPECT_EQ(none.get_mode(), 0);
    const loop_region copy(none);
    expect_words(copy, {0, 1, 0});

    loop_region assigned(2, 1, 5, 1, 9);
    assigned = none;
    expect_words(assigned, {0, 1, 0});
    EXPECT_EQ(assigned.get_fifth(), 0);
}

TEST(LoopRegion, TakesModeStartAndEndOfASourceLoop) {
    const loop_region region = loop_region::from_source_loop({10, 99, 2});
    EXPECT_EQ(region, loop_region(2, 10, 99, 0, 0));
    // A loop of a long file beyond 32 bits is cut to the largest word.
    expect_words(loop_region::from_source_loop({0, int64_t(1) << 40, 1}), {0, INT32_MAX, 0});
}

} // namespace
