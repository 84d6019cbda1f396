#include "base/strings/conversions.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <string>

namespace {

TEST(Conversions, AppendNumberWritesSignedDecimal) {
    struct row {
        int64_t number;
        std::string text;
    };
    const row rows[] = {{0, "0"}, {35, "35"}, {-1, "-1"}, {INT64_MIN, "-9223372036854775808"},
                        {INT64_MAX, "9223372036854775807"}};
    for (const row& r : rows) {
        std::string s = "x";
        EXPECT_EQ(strings::append_number(s, r.number), r.text.size());
        EXPECT_EQ(s, "x" + r.text);
    }
}

TEST(Conversions, FixedNotationHasExactlyTheDecimalsAsked) {
    struct row {
        int decimals;
        double value;
        std::string text;
    };
    const row rows[] = {{2, 1.005e3, "1005.00"}, {1, 12.34, "12.3"}, {3, 0.5, "0.500"},
                        {0, 2.5, "2"},           {0, 3.5, "4"},      {2, -0.125, "-0.12"},
                        {-4, 7.9, "8"}};
    for (const row& r : rows) {
        std::string s = "v=";
        EXPECT_EQ(strings::append_fixed(s, r.decimals, r.value), r.text.size());
        EXPECT_EQ(s, "v=" + r.text);
        char buffer[32];
        EXPECT_EQ(strings::format_fixed(buffer, sizeof buffer, r.decimals, r.value), r.text.size());
        EXPECT_EQ(std::string(buffer), r.text);
    }
}

TEST(Conversions, FormatFixedCutsToTheBufferAndIgnoresTheLocale) {
    char small[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(strings::format_fixed(small, sizeof small, 3, 123.456), 3u);
    EXPECT_STREQ(small, "123");
    EXPECT_EQ(strings::format_fixed(small, 0, 3, 1.0), 0u);

    // A host that switched the C locale to a comma decimal separator changes nothing.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        std::string s;
        strings::append_fixed(s, 2, 1.5);
        EXPECT_EQ(s, "1.50");
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Conversions, RandomDigitsAreSixteenDigitsAndDifferWithinOneSecond) {
    const std::string a = strings::random_digits();
    const std::string b = strings::random_digits();
    EXPECT_EQ(a.size(), 16u);
    EXPECT_EQ(a.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_NE(a, b);
}

TEST(Conversions, CompareNoCase) {
    struct row {
        std::string a, b;
        int result;
    };
    const row rows[] = {
        {"abc", "ABC", 0}, {"ab", "abc", -1}, {"b", "A", 1},       {"Zone", "zonf", -1},
        {"", "", 0},       {"[", "{", -1},    {"a_b", "A_B", 0},   {std::string("a\0x", 3), std::string("A\0y", 3), 0},
    };
    for (const row& r : rows) EXPECT_EQ(strings::compare_no_case(r.a, r.b), r.result) << r.a << " / " << r.b;
}

TEST(Conversions, CompareNoCaseLexicalOrdersAlphabeticallyIgnoringCase) {
    struct comparison {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"abc", "ABC", 0}, {"A.so", "b.so", -1}, {"Fx/b.SO", "a.so", 1}, {"ab", "abc", -1},
        {"b", "abc", 1},   {"", "", 0},          {"_x", "a", 1},         {"Zeta", "alpha", 1},
        {"abc", "abcd", -1}, {"a_b", "aZb", 1},  {"a_b", "azb", 1},      {"a[b", "aZb", 1},
    };
    for (const comparison& c : cases)
        EXPECT_EQ(strings::compare_no_case_lexical(c.a, c.b), c.expected) << c.a << " " << c.b;
}

// Bytes compare as signed values after folding: every byte from 0x80 (the parts of non-ASCII
// letters) sorts before every ASCII character, on every platform; NUL is an ordinary byte.
TEST(Conversions, CompareNoCaseLexicalSortsHighBytesBeforeAscii) {
    const struct {
        std::string a, b;
        int expected;
    } cases[] = {
        {"\x80", "A", -1},
        {"x\x80", "xA", -1},
        {"\xC3\xA9t\xC3\xA9", "ete", -1},      // "été" before "ete"
        {"\xFF", "\x80", 1},                   // -1 after -128
        {"\xC3\xA4", "\xC3\x84", 1},           // "ä" and "Ä" are not folded
        {"\x7F", "\x80", 1},
        {std::string("a\0b", 3), "a", 1},
        {std::string("a\0b", 3), "aAb", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(strings::compare_no_case_lexical(c.a, c.b), c.expected) << c.a << " / " << c.b;
        EXPECT_EQ(strings::compare_no_case_lexical(c.b, c.a), -c.expected) << c.b << " / " << c.a;
    }
}

// Only ASCII letters fold, whatever the locale: UTF-8 bytes and the neighbours of the letter
// ranges stay apart.
TEST(Conversions, EqualNoCaseFoldsAsciiLettersOnly) {
    const struct {
        std::string a, b;
        bool equal;
    } cases[] = {
        {"Marker", "MARKER", true},       {"marker1", "Marker1", true}, {"", "", true},
        {"ab", "abc", false},             {"@", "`", false},            {"[", "{", false},
        {"\xC3\xA9", "\xC3\x89", false}, {"I", "\xC4\xB1", false},   {std::string("a\0b", 3), std::string("A\0c", 3), false},
    };
    for (const auto& c : cases) EXPECT_EQ(strings::equal_no_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

} // namespace
