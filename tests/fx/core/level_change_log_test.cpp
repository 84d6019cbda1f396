// The block's level changes: one entry per glide and frame however many changes come at it, in
// frame order; room fixed when the block size is set; a new block empties every chain.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fx/core/level_change_log.h"

namespace {

using dsp::sampler::level_change;
using dsp::sampler::level_change_log;

struct entry {
    uint32_t frame;
    bool stands;
    float stand;
    bool glides;
    float to;
    bool restarts;
};

std::vector<entry> entries(const level_change_log& log, const level_change_log::chain& c) {
    std::vector<entry> found;
    for (uint32_t i = log.first(c); i != level_change::none; i = log.at(i).next) {
        const level_change& e = log.at(i);
        found.push_back({e.frame, e.stands, e.stands ? e.stand : 0.0f, e.glides, e.glides ? e.to : 0.0f, e.restarts});
    }
    return found;
}

void expect_entries(const std::vector<entry>& got, const std::vector<entry>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].frame, want[i].frame);
        EXPECT_EQ(got[i].stands, want[i].stands);
        EXPECT_EQ(got[i].stand, want[i].stand);
        EXPECT_EQ(got[i].glides, want[i].glides);
        EXPECT_EQ(got[i].to, want[i].to);
        EXPECT_EQ(got[i].restarts, want[i].restarts);
    }
}

TEST(LevelChangeLog, ChangesOfOneFrameTakeOneEntryInTheOrderTheyCame) {
    struct change {
        uint32_t frame;
        float target;
        bool jump;
    };
    struct row {
        const char* name;
        std::vector<change> changes;
        std::vector<entry> want;
    };
    const row rows[] = {
        {"one glide", {{5, 0.5f, false}}, {{5, false, 0.0f, true, 0.5f, false}}},
        {"a jump, then a glide from there", {{5, 0.5f, true}, {5, 0.25f, false}}, {{5, true, 0.5f, true, 0.25f, false}}},
        {"a glide, then a jump: the jump alone", {{5, 0.5f, false}, {5, 0.25f, true}}, {{5, true, 0.25f, false, 0.0f, false}}},
        {"two targets at one frame: the last, set out anew",
         {{5, 0.5f, false}, {5, 0.25f, false}},
         {{5, false, 0.0f, true, 0.25f, true}}},
        {"a hundred changes at one frame", {}, {{9, false, 0.0f, true, 99.0f, true}}},
        {"changes at three frames, in their order",
         {{1, 0.1f, false}, {7, 0.7f, false}, {7, 0.8f, false}, {30, 0.3f, true}},
         {{1, false, 0.0f, true, 0.1f, false}, {7, false, 0.0f, true, 0.8f, true}, {30, true, 0.3f, false, 0.0f, false}}},
        {"an earlier frame after a later one goes before it",
         {{20, 0.2f, false}, {10, 0.1f, false}},
         {{10, false, 0.0f, true, 0.1f, false}, {20, false, 0.0f, true, 0.2f, false}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        level_change_log log(64);
        level_change_log::chain c;
        std::vector<change> changes = r.changes;
        if (changes.empty())
            for (int i = 0; i < 100; ++i) changes.push_back({9, float(i), false});
        for (const change& ch : changes) log.add(c, ch.frame, ch.target, ch.jump);
        expect_entries(entries(log, c), r.want);
        EXPECT_EQ(log.size(), r.want.size());
    }
}

TEST(LevelChangeLog, ASetValueTakenAtTheFirstFrameComesBeforeTheFramesChanges) {
    level_change_log log(64);
    level_change_log::chain c;
    log.add(c, 0, 0.5f, false);
    log.add(c, 12, 0.75f, false);
    log.add_first(c, 0.25f, true);
    expect_entries(entries(log, c), {{0, true, 0.25f, true, 0.5f, false}, {12, false, 0.0f, true, 0.75f, false}});
}

TEST(LevelChangeLog, ANewBlockAndAnotherLogReadAsEmpty) {
    level_change_log log(16), other(16);
    level_change_log::chain c;
    log.add(c, 3, 0.5f, false);
    EXPECT_TRUE(log.holds(c));
    EXPECT_FALSE(other.holds(c));
    EXPECT_EQ(other.first(c), level_change::none);
    log.clear();
    EXPECT_FALSE(log.holds(c));
    EXPECT_EQ(log.size(), 0u);
    log.add(c, 4, 0.25f, false);
    expect_entries(entries(log, c), {{4, false, 0.0f, true, 0.25f, false}});
}

// Four glides changing at every frame of the largest block fit; past the room a change moves
// the target of its glide's latest entry, and a glide with no entry yet still takes one.
TEST(LevelChangeLog, ItsRoomIsFourEntriesAFrameOfTheLargestBlock) {
    constexpr uint32_t frames = 32;
    level_change_log log(frames);
    std::vector<level_change_log::chain> glides(4);
    for (uint32_t f = 0; f < frames; ++f)
        for (level_change_log::chain& c : glides) log.add(c, f, float(f), false);
    for (const level_change_log::chain& c : glides) EXPECT_EQ(entries(log, c).size(), frames);

    level_change_log::chain busy;
    uint32_t f = frames;
    for (std::size_t before = log.size() + 1; log.size() != before && f < 100 * frames; ++f) {
        before = log.size();
        log.add(busy, f, float(f), false);
    }
    ASSERT_LT(log.size(), log.capacity()) << "room is kept for glides without an entry";
    const std::size_t held = entries(log, busy).size();
    log.add(busy, f + 1, 7.0f, false);
    ASSERT_EQ(entries(log, busy).size(), held);
    EXPECT_EQ(entries(log, busy).back().to, 7.0f) << "the latest entry took the target";
    level_change_log::chain late;
    log.add(late, 3, 0.5f, true);
    expect_entries(entries(log, late), {{3, true, 0.5f, false, 0.0f, false}});

    log.resize(2 * frames);
    EXPECT_GE(log.capacity(), 4u * 2u * frames);
}

} // namespace
