#include "engine/import/file_import_info.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "base/err/exception.h"

namespace {

TEST(ImportNames, MultiKeyNamesGiveTheLastNoteElseTheLastNumber) {
    struct name_case {
        const char* name;
        int32_t key; // -1: no key
    } cases[] = {
        {"Piano_C3.wav", 60},
        {"Snare C#2.wav", 49},
        {"Tom 36.wav", 36},
        {"Kick 36.wav", 0},       // the c of "Kick" reads as a bare C
        {"Bass_60.wav", 9},       // the a of "Bass"
        {"Piano_C3_soft.wav", 5}, // the f of "soft"
        {"Loop 200.wav", -1},     // out of range, no earlier number
        {"Piano_C3", 60},         // no extension
        {"Loop 12 200.wav", 12},  // the number before the run that leaves the keyboard
        {"G9.wav", 9},            // G9 is 139: the number pass takes the 9
        {"Bb2.wav", 59},          // no flats: the b reads as B
        {"pad C-2.wav", 0},
        {"pad A-1.wav", 21},
        {"Tom 36.1.wav", 1},      // the stem ends at the last dot only
        {"", -1},
        {"Looop.wav", -1},
        {"99999999999999999999.wav", -1},
    };
    for (const name_case& c : cases) {
        const file_name_parse parsed = import_names::parse_multi_key(c.name);
        EXPECT_EQ(parsed.ok, c.key >= 0) << c.name;
        if (c.key >= 0) {
            EXPECT_EQ(parsed.key, c.key) << c.name;
        }
        EXPECT_EQ(parsed.base, std::string(import_names::stem_of(c.name))) << c.name;
        EXPECT_EQ(parsed.y, 0) << c.name;
        EXPECT_EQ(parsed.z, 0) << c.name;
    }
}

TEST(ImportNames, XyzNamesGiveBaseKeyVelocityLayerAndAlternate) {
    struct name_case {
        const char* name;
        bool ok;
        const char* base;
        int32_t key, y, z;
        bool has_z;
    } cases[] = {
        {"PianoXC3.wav", true, "Piano", 60, 0, -1, false},
        {"Piano X60 Y2 Z3.wav", true, "Piano ", 60, 1, 2, true}, // the trailing blank stays
        {"XylophoneX48.wav", true, "Xylophone", 48, 0, -1, false}, // the first X is followed by y
        {"PianoX60Z2Y3.wav", true, "Piano", 60, 2, 1, true},
        {"Piano_C3.wav", false, "Piano_C3", -1, 0, -1, false},
        {"PianoXh3.wav", true, "Piano", 71, 0, -1, false},          // H is B
        {"BoxX60xC2.wav", true, "BoxX60", 48, 0, -1, false},       // a note wins over a number
        {"PadX200X61.wav", true, "PadX200", 61, 0, -1, false},
        {"PadX200.wav", false, "PadX200", -1, 0, -1, false},
        {"PianoX60Y0.wav", true, "Piano", 60, -1, -1, false},
        {"PianoX60Z0.wav", true, "Piano", 60, 0, -1, true},
        {"PianoX60Z-4.wav", true, "Piano", 60, 0, -5, true},
        {"PianoX60Y 2.wav", true, "Piano", 60, 1, -1, false},     // blanks before the number
        {"PianoX60Yz.wav", true, "Piano", 60, -1, -1, true},      // no digit: Y0 and Z0
        {"PianoX60Y99999999999999999.wav", true, "Piano", 60, 999999, -1, false},
        {"YaZbX60.wav", true, "YaZb", 60, 0, -1, false},          // markers count only after the X
        {"X60.wav", true, "", 60, 0, -1, false},
        {"x", false, "x", -1, 0, -1, false},
    };
    for (const name_case& c : cases) {
        const file_name_parse parsed = import_names::parse_xyz(c.name);
        EXPECT_EQ(parsed.ok, c.ok) << c.name;
        EXPECT_EQ(parsed.base, c.base) << c.name;
        if (!c.ok) continue;
        EXPECT_EQ(parsed.key, c.key) << c.name;
        EXPECT_EQ(parsed.y, c.y) << c.name;
        EXPECT_EQ(parsed.z, c.z) << c.name;
        EXPECT_EQ(parsed.has_z, c.has_z) << c.name;
    }
}

TEST(ImportNames, OrderFoldsLettersAndTakesBytesAsSigned) {
    struct order_case {
        std::string a, b;
        bool less;
    } cases[] = {
        {"apple", "Banana", true},
        {"Banana", "apple", false},
        {"piano", "PIANO", false}, // equal ignoring case
        {"Pian", "piano", true},   // a start sorts first
        {"\xC3\x89" "clair", "apple", true}, // bytes from 0x80 up before ASCII
        {"zebra", "\xC3\xA9t\xC3\xA9", false},
        {"a_", "aa", false},       // 'a' folds to 'A' (0x41), below '_' (0x5F)
        {"", "a", true},
    };
    for (const order_case& c : cases) EXPECT_EQ(import_names::less(c.a, c.b), c.less) << c.a << " < " << c.b;
    EXPECT_TRUE(import_names::equal("pianoX", "PIANOx"));
    EXPECT_FALSE(import_names::equal("\xC3\xA9", "\xC3\x89")) << "only a to z fold";
}

TEST(ImportNames, VelocityLayersSplitTheRangeWithoutGaps) {
    EXPECT_EQ(velocity_split(0, 3), std::make_pair(0, 41));
    EXPECT_EQ(velocity_split(1, 3), std::make_pair(42, 84));
    EXPECT_EQ(velocity_split(2, 3), std::make_pair(85, 127));
    EXPECT_EQ(velocity_split(0, 1), std::make_pair(0, 127));
    EXPECT_EQ(velocity_split(127, 128), std::make_pair(127, 127));
    for (int32_t n = 1; n <= 128; ++n) {
        int32_t next = 0;
        for (int32_t v = 0; v < n; ++v) {
            const auto [low, high] = velocity_split(v, n);
            ASSERT_EQ(low, next) << v << " of " << n;
            ASSERT_LE(low, high) << v << " of " << n;
            next = high + 1;
        }
        ASSERT_EQ(next, 128) << n;
    }
}

TEST(FileImportInfo, CountsLayersPerKeyAndAlternate) {
    file_import_info group("Piano");
    for (int32_t y = 0; y < 3; ++y) group.count_file(60, y, -1);
    EXPECT_EQ(group.get_count_cell(60), 3);
    EXPECT_EQ(group.get_layer_count(60, -1), 3);
    EXPECT_EQ(group.largest_y, 3u);
    EXPECT_EQ(group.largest_z, 0u);

    file_import_info alternates("Snare");
    alternates.count_file(40, 1, 0); // Y2 Z1
    alternates.count_file(40, 0, 1); // Y1 Z2
    alternates.count_file(41, 0, -1);
    EXPECT_EQ(alternates.get_z_cell(40, 0), 2);
    EXPECT_EQ(alternates.get_z_cell(40, 1), 1);
    EXPECT_EQ(alternates.get_count_cell(40), 2) << "the largest Z of the key";
    EXPECT_EQ(alternates.get_count_cell(41), 1);
    EXPECT_EQ(alternates.largest_z, 2u);
    EXPECT_EQ(alternates.largest_y, 2u);
    EXPECT_EQ(alternates.get_count_cell(128), 0) << "no row past the keyboard";
    EXPECT_EQ(alternates.get_z_cell(40, 128), 0);

    for (const auto& [key, y, z] : {std::tuple{128, 0, -1}, {-1, 0, -1}, {60, -1, -1}, {60, 128, 0}, {60, 0, 128}, {60, 0, -2}})
        EXPECT_THROW(group.count_file(key, y, z), err::out_of_range) << key << " " << y << " " << z;
    EXPECT_EQ(group.largest_y, 3u) << "a refused count changes nothing";
}

} // namespace
