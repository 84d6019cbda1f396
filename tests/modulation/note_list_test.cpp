#include "modulation/note_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using midi::held_note;
using midi::note_list;

namespace {

held_note note_of(uint8_t key, uint8_t channel) { return held_note{key, key, 0, channel, 0, 100}; }

std::string text_of(const held_note& n) {
    return std::to_string(n.note) + "/" + std::to_string(n.channel) + ":" + std::to_string(n.flags & 0x7);
}

std::vector<std::string> entries(const note_list& l) {
    std::vector<std::string> out;
    for (const held_note& n : l.get_notes()) out.push_back(text_of(n));
    return out;
}

} // namespace

// A list kept per channel: each channel's pedal holds and lets go of that channel's entries, a
// key struck under a channel's pedal takes that pedal, and a channel's clear leaves the others.
// The keys a module follows go up for their own channel only.
TEST(note_list, pedals_and_releases_of_a_list_kept_per_channel) {
    struct row {
        const char* name;
        std::function<void(note_list&, std::vector<std::string>&)> play;
        std::vector<std::string> announced;
        std::vector<std::string> left;
    };
    const auto off_into = [](std::vector<std::string>& out) {
        return [&out](const held_note& n) { out.push_back(text_of(n)); };
    };
    const row rows[] = {
        {"channel 1's sustain holds only its entry",
         [&](note_list& l, std::vector<std::string>& out) {
             l.press(note_of(60, 0), true);
             l.press(note_of(60, 1), true);
             l.sustain(true, off_into(out), 1);
             l.lift(60, 0, 0);
             l.lift(60, 1, 0);
             l.release(off_into(out));
         },
         {"60/0:0"},
         {"60/1:2"}},
        {"a key struck under channel 2's pedal is sustained, on channel 3 it is not",
         [&](note_list& l, std::vector<std::string>& out) {
             l.sustain(true, off_into(out), 2);
             l.press(note_of(64, 2), true);
             l.press(note_of(64, 3), true);
         },
         {},
         {"64/2:3", "64/3:1"}},
        {"channel 0's sustain up lets go of its entries only",
         [&](note_list& l, std::vector<std::string>& out) {
             l.sustain(true, off_into(out));
             l.press(note_of(60, 0), true);
             l.press(note_of(62, 1), true);
             l.lift_all(127);
             l.sustain(false, off_into(out), 0);
         },
         {"60/0:0"},
         {"62/1:2"}},
        {"sostenuto of channel 1",
         [&](note_list& l, std::vector<std::string>& out) {
             l.press(note_of(60, 0), true);
             l.press(note_of(62, 1), true);
             l.sostenuto(true, off_into(out), 1);
             l.lift_all(127, midi::every_channel);
             l.release(off_into(out));
         },
         {"60/0:0"},
         {"62/1:4"}},
        {"all notes off of channel 1",
         [&](note_list& l, std::vector<std::string>& out) {
             l.press(note_of(60, 0), true);
             l.press(note_of(60, 1), true);
             l.lift_all(127, 1);
             l.release(off_into(out));
         },
         {"60/1:0"},
         {"60/0:1"}},
        {"a channel's clear: its entries go and its pedal is up",
         [&](note_list& l, std::vector<std::string>& out) {
             l.sustain(true, off_into(out), 1);
             l.press(note_of(60, 0), true);
             l.press(note_of(61, 1), true);
             l.clear(1);
             l.press(note_of(62, 1), true);
         },
         {},
         {"60/0:1", "62/1:1"}},
        {"a module's keys: one channel's lift and another's sound-off leave the rest",
         [&](note_list& l, std::vector<std::string>&) {
             l.press_key(60, 100, 0);
             l.press_key(60, 90, 1);
             l.press_key(64, 90, 1);
             l.press_key(67, 80, 2);
             l.lift_key(60, 1, 0);
             l.lift_channel(2);
         },
         {},
         {"60/0:1", "64/1:1"}},
        {"a module's keys on a player that merges its channels: one entry per key",
         [&](note_list& l, std::vector<std::string>&) {
             l.press_key(60, 100, midi::every_channel);
             l.press_key(60, 90, midi::every_channel);
             l.press_key(62, 90, midi::every_channel);
             l.lift_key(62, midi::every_channel, 0);
         },
         {},
         {"60/255:1"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        note_list l;
        std::vector<std::string> announced;
        r.play(l, announced);
        EXPECT_EQ(announced, r.announced);
        EXPECT_EQ(entries(l), r.left);
    }
}

// Room for every key on every channel and the notes without one, and no more: a full list
// refuses a new note, and makes room by letting go of its oldest note that a pedal alone holds
// (never one whose key is down); a key struck again in a full list is no new note.
TEST(note_list, a_full_list_refuses_a_new_note_and_makes_room_from_its_oldest_pedal_held_one) {
    note_list l(note_list::every_channel_capacity);
    std::vector<std::string> announced;
    const auto off = [&](const held_note& n) { announced.push_back(text_of(n)); };
    l.sustain(true, off);
    // Every key of the sixteen channels and of no channel, struck and let go under the pedal;
    // the first of them, and the last but one, still down.
    for (uint8_t channel : {uint8_t(held_note::no_channel), uint8_t(0), uint8_t(1), uint8_t(2), uint8_t(3),
                            uint8_t(4), uint8_t(5), uint8_t(6), uint8_t(7), uint8_t(8), uint8_t(9), uint8_t(10),
                            uint8_t(11), uint8_t(12), uint8_t(13), uint8_t(14), uint8_t(15)})
        for (int key = 0; key < 128; ++key) ASSERT_TRUE(l.press(note_of(uint8_t(key), channel), true));
    for (std::size_t i = 1; i < l.size() - 2; ++i) l.lift(l[i].key, l[i].channel, 0);
    l.release(off);
    ASSERT_EQ(l.size(), note_list::every_channel_capacity);
    EXPECT_TRUE(announced.empty()) << "the pedal holds them";

    EXPECT_TRUE(l.press(note_of(0, 0), true)) << "a key struck again";
    EXPECT_FALSE(l.press(held_note{60, 61, 0, 0, 0, 100}, true)) << "a new note (transposed) in a full list";
    EXPECT_EQ(l.size(), note_list::every_channel_capacity);
    EXPECT_TRUE(l.release_oldest_pedal_held(off));
    EXPECT_EQ(announced, std::vector<std::string>{"1/255:2"}) << "the oldest that the pedal alone holds";
    EXPECT_TRUE(l.press(held_note{60, 61, 0, 0, 0, 100}, true));
    EXPECT_EQ(l.size(), note_list::every_channel_capacity);

    // With every key down there is nothing to let go of.
    note_list down(note_list::every_channel_capacity);
    for (int channel = 0; channel < 17; ++channel)
        for (int key = 0; key < 128; ++key) down.press(note_of(uint8_t(key), uint8_t(channel < 16 ? channel : 255)), true);
    EXPECT_FALSE(down.release_oldest_pedal_held(off));
    EXPECT_EQ(down.size(), note_list::every_channel_capacity);
}
