#include "voice/alternate.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "voice/random_unit.h"

namespace {

using dsp::sampler::alternate;
using dsp::sampler::keygroup;

constexpr int32_t ms = 441 / 10; // frames per ms at 44100 Hz, whole

// A layer's sections 1..8 and 100 (the alternate's own), and an alternate over them.
struct fixture {
    dsp::sampler::keygroups sections;
    alternate alt{"alternate", 50, 100};

    fixture(std::initializer_list<int32_t> main, std::initializer_list<int32_t> counter = {}) {
        for (int32_t id : {1, 2, 3, 4, 5, 6, 7, 8, 100}) {
            dsp::sampler::keygroup_settings s;
            s.id = id;
            sections.push_back(std::make_unique<keygroup>(s));
        }
        std::size_t i = 0;
        for (int32_t id : main) alt.main_slots[i++].section_id = id;
        i = 0;
        for (int32_t id : counter) alt.counter_slots[i++].section_id = id;
        alt.resolve_sections(sections);
    }
    static int32_t id_of(const keygroup* s) { return s ? s->get_id() : 0; }
    int32_t play(int32_t offset) { return id_of(alt.select_section(offset, 60, 100)); }
};

// One note: frames the layer's blocks moved on since the last note, its offset in the block,
// and the section it plays (0 none) from which list.
struct note {
    int32_t advance, offset, section, list;
};

void play_table(fixture& f, const std::vector<note>& notes) {
    int n = 0;
    for (const auto& step : notes) {
        if (step.advance) f.alt.advance_timers(step.advance);
        EXPECT_EQ(f.play(step.offset), step.section) << "note " << n;
        EXPECT_EQ(f.alt.get_active_list(), step.list) << "note " << n;
        ++n;
    }
}

TEST(Alternate, DefaultsOfANewAlternate) {
    const alternate a("x", 3, 9);
    EXPECT_EQ(a.main_slots.size(), 16u);
    EXPECT_EQ(a.counter_slots.size(), 16u);
    EXPECT_EQ(a.sequence_time.get_frames(), 1323000u);
    EXPECT_EQ(a.counter_window_end.get_frames(), 13230u);
    EXPECT_EQ(a.repeat_window.get_frames(), 1323u);
    EXPECT_EQ(a.counter_repeat_window.get_ms(), 30.0f);
    EXPECT_EQ(a.main_keys.highest, 127);
    EXPECT_EQ(a.own_section_id, 9);
    EXPECT_EQ(a.reset_key, -1);
    EXPECT_EQ(a.get_counter_slot(), -1);
    EXPECT_TRUE(a.is_alternate());
    EXPECT_EQ(a.current_section(), nullptr);
}

TEST(Alternate, ResolvingSlots) {
    fixture f({1, 0, 3, 42, 5});
    f.alt.main_slots[4].flags = dsp::sampler::alternate_slot::flag_off;
    f.alt.resolve_sections(f.sections);
    const int32_t expected[] = {1, 0, 3, 0, 0, 0};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(fixture::id_of(f.alt.get_main_section(i)), expected[i]) << i;
    EXPECT_EQ(fixture::id_of(f.alt.get_own_section()), 100);
    EXPECT_EQ(f.alt.first_main_slot_from(3), 0); // wraps past the empty and off slots
    EXPECT_EQ(f.alt.first_main_slot_from(-1), -1);
    EXPECT_EQ(fixture::id_of(f.alt.get_main_section(16)), 0);
}

// The editor's edits of one slot: inside the list they switch the off bit alone or set the id;
// outside it (a shorter list from a file, a list that is neither) they change nothing.
TEST(Alternate, SlotEditsStayInsideTheirList) {
    fixture f({1, 2});
    f.alt.counter_slots.resize(4);
    const struct {
        int32_t list, index;
        bool inside;
    } rows[] = {{0, 0, true}, {0, 15, true}, {0, 16, false}, {0, -1, false}, {1, 3, true},
                {1, 4, false}, {2, 0, false}, {-1, 0, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.list << "/" << r.index);
        EXPECT_EQ(f.alt.find_slot(r.list, r.index) != nullptr, r.inside);
        EXPECT_EQ(f.alt.toggle_slot_off(r.list, r.index), r.inside);
        EXPECT_EQ(f.alt.set_slot_section(r.list, r.index, 7), r.inside);
    }
    EXPECT_EQ(f.alt.main_slots[0].flags, dsp::sampler::alternate_slot::flag_off);
    EXPECT_EQ(f.alt.main_slots[0].section_id, 7);
    EXPECT_EQ(f.alt.main_slots[1].section_id, 2);
    // Another bit of the byte survives the toggle.
    f.alt.main_slots[1].flags = 0x80;
    f.alt.toggle_slot_off(0, 1);
    EXPECT_EQ(f.alt.main_slots[1].flags, 0x81);
    f.alt.toggle_slot_off(0, 1);
    EXPECT_EQ(f.alt.main_slots[1].flags, 0x80);
    EXPECT_EQ(f.alt.counter_slots.size(), 4u);
}

TEST(Alternate, EmptyAlternateSelectsNothing) {
    fixture f({});
    EXPECT_EQ(f.play(0), 0);
    f.alt.advance_timers(4410);
    EXPECT_EQ(f.play(0), 0);
    EXPECT_EQ(f.alt.first_main_slot_from(0), -1);
}

TEST(Alternate, SequenceRepeatAndSequenceTime) {
    fixture f({1, 2, 3});
    play_table(f, {
                      {0, 0, 1, 0},           // first note: the start slot
                      {0, 100, 1, 0},         // same block, inside the repeat window: a chord
                      {0, 100 + 1323, 2, 0},  // the chord's second note restarted the window: now it ran out
                      {4410, 0, 3, 0},
                      {4410, 0, 1, 0},        // wraps
                      {1323000, 0, 1, 0},     // after the sequence time the current slot plays again
                      {4410, 0, 2, 0},
                  });
}

TEST(Alternate, CounterWindowAndCounterTime) {
    fixture f({1, 2}, {5, 6});
    f.alt.counter_time.set(200.0f);
    f.alt.counter_window_start.set(50.0f);
    play_table(f, {
                      {0, 0, 1, 0},
                      {40 * ms, 0, 2, 0},   // after the repeat window, before the counter window opens
                      {100 * ms, 0, 5, 1},  // inside the window: the counter start slot
                      {100 * ms, 0, 6, 1},  // within the counter time: stays on the counter list
                      {10 * ms, 0, 6, 1},   // within the counter repeat window: the same again
                      {250 * ms, 0, 1, 0},  // the counter time ran out: back to the next main slot
                      {350 * ms, 0, 2, 0},  // past the window's end
                      {100 * ms, 0, 5, 1},  // a new counter run goes on from the last counter slot
                  });
    EXPECT_EQ(f.alt.get_counter_slot(), 0);
}

TEST(Alternate, NoCounterBitAndHoldBit) {
    fixture f({1, 2}, {5, 6});
    f.alt.set_flag(alternate::flag_no_counter, true);
    play_table(f, {{0, 0, 1, 0}, {100 * ms, 0, 2, 0}, {100 * ms, 0, 1, 0}});
    EXPECT_FALSE(f.alt.will_use_counter(0));

    fixture held({1, 2, 3});
    held.alt.set_flag(alternate::flag_hold, true);
    // Hold replays the current slot, however long between the notes.
    play_table(held, {{0, 0, 1, 0}, {4410, 0, 1, 0}, {1400000, 0, 1, 0}});
    held.alt.set_flag(alternate::flag_hold, false);
    play_table(held, {{4410, 0, 2, 0}});
}

TEST(Alternate, RandomDrawsNeedThreeFilledSlots) {
    fixture two({1, 2});
    two.alt.main_chance.set(100.0f);
    dsp::sampler::random_seed(7);
    std::vector<int32_t> played;
    for (int i = 0; i < 8; ++i) {
        two.alt.advance_timers(4410);
        played.push_back(two.play(0));
    }
    EXPECT_EQ(played, (std::vector<int32_t>{1, 2, 1, 2, 1, 2, 1, 2}));
}

TEST(Alternate, SeededRandomSequence) {
    // Slots 0..3 filled: k = int(3u + 0.5) picks the filled slot; a pick equal to the current
    // slot falls back to the next one.
    fixture f({1, 2, 3, 4});
    f.alt.main_chance.set(100.0f);
    dsp::sampler::random_seed(5489);
    std::vector<int32_t> played;
    for (int i = 0; i < 12; ++i) {
        f.alt.advance_timers(4410);
        played.push_back(f.play(0));
    }
    // The first note draws nothing; then two draws a note. Seed 5489 gives u2 = 0.1355 (k 0,
    // the current slot: next), 0.8350 (k 3), 0.9689 (k 3, current: next, wraps), 0.2210 (k 1),
    // 0.3082 (k 1, current), 0.5472 (k 2, current), 0.1884 (k 1), 0.9929 (k 3),
    // 0.9965 (k 3, current), 0.9677 (k 3), 0.7258 (k 2).
    EXPECT_EQ(played, (std::vector<int32_t>{1, 2, 4, 1, 2, 3, 4, 2, 4, 1, 4, 3}));
    for (std::size_t i = 1; i < played.size(); ++i) EXPECT_NE(played[i], played[i - 1]) << i;

    // Over many notes the end slots come half as often as the middle ones.
    dsp::sampler::random_seed(1);
    int counts[5] = {};
    for (int i = 0; i < 12000; ++i) ++counts[f.alt.next_main_slot(-5) + 1];
    EXPECT_NEAR(counts[1], 2000, 200);
    EXPECT_NEAR(counts[2], 4000, 300);
    EXPECT_NEAR(counts[3], 4000, 300);
    EXPECT_NEAR(counts[4], 2000, 200);
}

TEST(Alternate, ChanceDecidesAgainstTheFirstDraw) {
    // With a 50 % chance the step is random only when 100 u1 is at most 50.
    fixture f({1, 2, 3, 4});
    f.alt.main_chance.set(50.0f);
    int random_steps = 0;
    dsp::sampler::random_seed(99);
    for (int i = 0; i < 4000; ++i) random_steps += f.alt.next_main_slot(0) != 1 ? 1 : 0;
    // Half the steps draw; a draw of slot 0 or 1 still gives slot 1, so a quarter differ.
    EXPECT_NEAR(random_steps, 1000, 100);
}

TEST(Alternate, KeyRangesFollowTheListTheNoteWouldUse) {
    fixture f({1}, {5});
    f.alt.main_keys = {36, 59};
    f.alt.counter_keys = {60, 72};
    EXPECT_TRUE(f.alt.accepts_key(40, 0));
    EXPECT_FALSE(f.alt.accepts_key(60, 0));
    EXPECT_EQ(f.play(0), 1);
    f.alt.advance_timers(100 * ms);
    EXPECT_TRUE(f.alt.will_use_counter(0));
    EXPECT_TRUE(f.alt.accepts_key(60, 0));
    EXPECT_FALSE(f.alt.accepts_key(40, 0));
    EXPECT_FALSE(f.alt.accepts_key(73, 0));
}

TEST(Alternate, ResetsByKeyAndByAutomation) {
    fixture f({1, 2, 3, 4});
    f.alt.main_start_slot.set(2);
    f.alt.reset_key = -10;
    f.alt.reset_on_key(30); // learns 30 and resets at once
    EXPECT_EQ(f.alt.reset_key, 30);
    EXPECT_EQ(f.alt.get_main_slot(), 2);
    play_table(f, {{0, 0, 3, 0}, {4410, 0, 4, 0}});
    f.alt.reset_on_key(31);
    play_table(f, {{4410, 0, 1, 0}});
    f.alt.reset_on_key(30);
    play_table(f, {{4410, 0, 3, 0}});

    f.alt.set_automation_value(1, 0.99f);
    play_table(f, {{4410, 0, 4, 0}});
    f.alt.set_automation_value(1, 1.0f);
    play_table(f, {{4410, 0, 3, 0}});

    // The start slot empty: the first filled slot after it.
    fixture gap({1, 0, 0, 4});
    gap.alt.main_start_slot.set(1);
    gap.alt.reset_counter();
    EXPECT_EQ(gap.play(0), 4);
}

TEST(Alternate, AutomationIndexes) {
    const struct {
        int32_t index;
        float value;
        int32_t flags;
        int32_t read_tag;
        double read;
    } cases[] = {
        {0, 1.0f, 1, 9, 1.0}, {0, 0.5f, 0, 9, 0.0}, {2, 1.0f, 4, 9, 1.0},
        {2, 0.999f, 0, 9, 0.0}, {1, 1.0f, 0, 9, 0.0}, {3, 1.0f, 0, 0, 0.0},
    };
    for (const auto& c : cases) {
        alternate a("a", 1, 2);
        a.set_automation_value(c.index, c.value);
        EXPECT_EQ(a.flags, c.flags) << c.index << " " << c.value;
        EXPECT_EQ(a.get_automation_value(c.index).tag, c.read_tag) << c.index;
        EXPECT_EQ(a.get_automation_value(c.index).value, c.read) << c.index;
    }
}

TEST(Alternate, TimersCountDownAndStopAtZero) {
    fixture f({1}, {5});
    f.alt.counter_time.set(100.0f);
    f.play(0);
    EXPECT_EQ(f.alt.get_window_end_timer(), 13230);
    f.alt.advance_timers(13000);
    EXPECT_EQ(f.alt.get_window_end_timer(), 230);
    EXPECT_EQ(f.alt.get_repeat_timer(), 0);
    f.alt.advance_timers(INT32_MAX);
    EXPECT_EQ(f.alt.get_window_end_timer(), 0);
    EXPECT_EQ(f.alt.get_sequence_timer(), 0);
}

TEST(Alternate, CopyKeepsSlotsStateAndPointers) {
    fixture f({1, 2}, {5});
    f.alt.edited_main_step = 7;
    f.alt.counter_transpose.set(-3);
    f.play(0);
    f.alt.advance_timers(100 * ms);
    f.play(0);
    const alternate copy(f.alt);
    EXPECT_EQ(copy.main_slots[1].section_id, 2);
    EXPECT_EQ(copy.edited_main_step, 7);
    EXPECT_EQ(copy.counter_transpose.get(), -3);
    EXPECT_EQ(copy.get_active_list(), alternate::list_counter);
    EXPECT_EQ(copy.get_counter_slot(), 0);
    EXPECT_EQ(copy.get_repeat_timer(), f.alt.get_repeat_timer());
    EXPECT_EQ(copy.current_section(), f.alt.current_section());
    EXPECT_EQ(copy.get_own_section(), f.alt.get_own_section());
    EXPECT_EQ(fixture::id_of(copy.current_section()), 5);
}

} // namespace
