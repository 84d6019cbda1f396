#include "modulation/legato_history.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using dsp::sampler::legato_history;
using dsp::sampler::legato_history_entry;

constexpr int32_t forever = 100000000;

midi::held_note key(uint8_t note) {
    midi::held_note n;
    n.note = note;
    n.key = note;
    n.velocity = 100;
    n.flags = midi::held_note::key_down;
    return n;
}

struct shown {
    uint8_t note;
    uint32_t state;
    int32_t group, time;
    bool operator==(const shown&) const = default;
};

std::vector<shown> entries_of(const legato_history& h) {
    std::vector<shown> out;
    for (const auto& e : h.get_entries()) out.push_back({e.note.note, e.state, e.group_id, e.time});
    return out;
}

TEST(LegatoHistory, FirstNoteStandsAloneAndASecondOneChainsOnIt) {
    legato_history h;
    const auto first = h.note_on(key(60), 1, 10, 0, forever);
    EXPECT_TRUE(first.accepted);
    EXPECT_FALSE(first.legato);
    EXPECT_EQ(first.previous_state, 2u);
    EXPECT_EQ(first.previous_note.note, 0);
    EXPECT_EQ(entries_of(h), (std::vector<shown>{{60, 2, 1, 10}}));

    h.advance(512);
    const auto second = h.note_on(key(64), 1, 498, 0, forever); // 1000 frames after the first
    EXPECT_TRUE(second.accepted);
    EXPECT_TRUE(second.legato);
    EXPECT_EQ(second.previous_note.note, 60);
    EXPECT_EQ(second.previous_group_id, 1);
    EXPECT_EQ(second.previous_time, 10);
    EXPECT_EQ(second.previous_state, 1u);
    EXPECT_EQ(entries_of(h), (std::vector<shown>{{60, 1, 1, 10}, {64, 3, 1, 1010}}));
}

TEST(LegatoHistory, ReleasingTheNewerNoteLetsTheHeldOneSoundAgain) {
    legato_history h;
    h.note_on(key(60), 1, 0, 0, forever);
    h.note_on(key(64), 1, 1000, 0, forever);
    const legato_history_entry* back = h.note_off(key(64), 1, 3000);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->note.note, 60);
    EXPECT_EQ(back->state, 3u); // still chained, sounding again
    EXPECT_EQ(back->time, 3000);
    EXPECT_EQ(entries_of(h), (std::vector<shown>{{60, 3, 1, 3000}}));

    // The last note of the group comes back as the last-removed entry, marked ended.
    const legato_history_entry* last = h.note_off(key(60), 1, 4000);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->note.note, 60);
    EXPECT_EQ(last->state, 3u | 4u);
    EXPECT_TRUE(h.get_entries().empty());
    EXPECT_EQ(h.note_off(key(60), 1, 4000), nullptr);
}

TEST(LegatoHistory, ReleasingTheEarlierKeyFirstRemovesItSilently) {
    legato_history h;
    h.note_on(key(60), 1, 0, 0, forever);
    h.note_on(key(64), 1, 1000, 0, forever);
    EXPECT_EQ(h.note_off(key(60), 1, 2000), nullptr);
    EXPECT_EQ(entries_of(h), (std::vector<shown>{{64, 3, 1, 1000}}));
    const legato_history_entry* last = h.note_off(key(64), 1, 2500);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->state & 4u, 4u);
}

TEST(LegatoHistory, ChainsOfThreeReturnDownTheChain) {
    legato_history h;
    h.note_on(key(60), 1, 0, 0, forever);
    h.note_on(key(62), 1, 100, 0, forever);
    const auto third = h.note_on(key(64), 1, 200, 0, forever);
    EXPECT_EQ(third.previous_note.note, 62);
    EXPECT_EQ(entries_of(h), (std::vector<shown>{{60, 1, 1, 0}, {62, 1, 1, 100}, {64, 3, 1, 200}}));
    EXPECT_EQ(h.note_off(key(64), 1, 300)->note.note, 62);
    EXPECT_EQ(h.note_off(key(62), 1, 400)->note.note, 60);
    // An earlier entry that already sounds: the released one just leaves.
    h.note_on(key(67), 1, 500, 0, forever);
    h.note_off(key(60), 1, 600); // not sounding any more: removed, nothing returned
    EXPECT_EQ(entries_of(h), (std::vector<shown>{{67, 3, 1, 500}}));
}

TEST(LegatoHistory, GroupsStayApart) {
    legato_history h;
    h.note_on(key(60), 1, 0, 0, forever);
    const auto other = h.note_on(key(64), 2, 100, 0, forever);
    EXPECT_FALSE(other.legato);
    EXPECT_EQ(entries_of(h), (std::vector<shown>{{60, 2, 1, 0}, {64, 2, 2, 100}}));
    EXPECT_EQ(h.note_off(key(60), 2, 200), nullptr); // key 60 was never played in group 2
    const legato_history_entry* last = h.note_off(key(64), 2, 200);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->group_id, 2);
    EXPECT_EQ(entries_of(h), (std::vector<shown>{{60, 2, 1, 0}}));
}

TEST(LegatoHistory, DistanceWindow) {
    const struct {
        int32_t second_time, min, max;
        bool legato;
        std::vector<shown> after;
    } cases[] = {
        {1000, 0, 1000, false, {{64, 2, 1, 1000}}},              // max is exclusive: the lone entry is dropped
        {999, 0, 1000, true, {{60, 1, 1, 0}, {64, 3, 1, 999}}},
        {100, 100, 1000, true, {{60, 1, 1, 0}, {64, 3, 1, 100}}}, // min is inclusive
        {99, 100, 1000, false, {{64, 2, 1, 99}}},
    };
    for (const auto& c : cases) {
        legato_history h;
        h.note_on(key(60), 1, 0, 0, forever);
        EXPECT_EQ(h.note_on(key(64), 1, c.second_time, c.min, c.max).legato, c.legato) << c.second_time;
        EXPECT_EQ(entries_of(h), c.after) << c.second_time;
    }

    // A chained entry outside the window stays.
    legato_history h;
    h.note_on(key(60), 1, 0, 0, forever);
    h.note_on(key(62), 1, 10, 0, forever);
    h.note_on(key(64), 1, 5000, 0, 1000);
    EXPECT_EQ(entries_of(h), (std::vector<shown>{{60, 1, 1, 0}, {62, 3, 1, 10}, {64, 2, 1, 5000}}));
}

TEST(LegatoHistory, TimesCompareAcrossTheWrapOfTheTimeBase) {
    legato_history h;
    h.advance(INT32_MAX - 10);
    h.note_on(key(60), 1, 0, 0, forever);
    h.advance(100);
    const auto next = h.note_on(key(62), 1, 0, 0, 1000);
    EXPECT_TRUE(next.legato);
    EXPECT_EQ(next.previous_time, INT32_MAX - 10);
}

} // namespace
