#include "modulation/note_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NoteNames, NamesAndNumbersToNotes) {
    struct name_case {
        std::string text;
        int32_t note;
    } cases[] = {
        {"C-2", 0},   {"C3", 60},  {"A-1", 21}, {"G8", 127}, {"c#", 1},    {"H", 11},   {"B#", 12},
        {"H3", 71},   {"B3", 71},  {"C#-1", 13}, {"130", -1}, {"X", -1},   {"60", 60},  {"", -1},
        {"G#8", -1},  {"C-3", -1}, {"a#0x", 34}, {"C-", 0},   {"C99999999999", -1}, {"-5", -1},
        {"\xC3\x89" "3", -1}, {"\xFF", -1}, {"D\xC3\xA9", 2}, {"99999999999999999999", -1},
    };
    for (const name_case& c : cases) EXPECT_EQ(midi::note_from_name(c.text), c.note) << c.text;
}

TEST(NoteNames, NotesToNamesReadBack) {
    EXPECT_EQ(midi::note_to_name(36), "C1");
    EXPECT_EQ(midi::note_to_name(13), "C#-1");
    EXPECT_EQ(midi::note_to_name(128), "");
    EXPECT_EQ(midi::note_to_name(-1), "");
    for (int32_t note = 0; note < 128; ++note) EXPECT_EQ(midi::note_from_name(midi::note_to_name(note)), note);
}

} // namespace
