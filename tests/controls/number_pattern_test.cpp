// Number patterns: the counts read from a pattern and the texts formatted after it.
#include "controls/number_pattern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "controls/value_formatters.h"

namespace {

using VST::Controls::number_pattern;
using VST::Controls::parse_number_pattern;

std::string formatted(const std::string& pattern, double value) {
    std::string out;
    number_pattern(pattern).format(value, out);
    return out;
}

TEST(NumberPattern, Counts) {
    struct row {
        std::string pattern;
        int integer_digits;
        int decimals;
    };
    const row rows[] = {
        {"#,##", 1, 2},
        {"###", 3, 0},
        {"#'###", 4, 0},
        {"+#,#", 1, 1},
        {",##", 0, 2},
        {"dB", 0, 0},
        {"#,############", 1, 9},  // twelve after the comma: at most nine decimals
        {"x#,#,##", 1, 3},        // every "#" after the first comma counts
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.pattern);
        const auto counts = parse_number_pattern(r.pattern);
        EXPECT_EQ(counts.integer_digits, r.integer_digits);
        EXPECT_EQ(counts.decimals, r.decimals);
        const number_pattern p(r.pattern);
        EXPECT_EQ(p.integer_digits(), r.integer_digits);
        EXPECT_EQ(p.decimals(), r.decimals);
    }
    // The empty pattern keeps the constructor's defaults and formats nothing.
    const number_pattern empty("");
    EXPECT_EQ(empty.integer_digits(), 1);
    EXPECT_EQ(empty.decimals(), 0);
    EXPECT_EQ(formatted("", 5), "");
}

TEST(NumberPattern, Formats) {
    struct row {
        std::string pattern;
        double value;
        std::string text;
    };
    const row rows[] = {
        {"#,##", 3.14159, "3.14"},
        {"#,##", 0.05, "0.05"},
        {"#,##", 1234.5, "1234.50"},
        {"###", 5, "5"},
        {"###", 0, "0"},
        {"###", 98765, "98765"},  // never cut: the last placeholder takes the rest
        {"#'###", 123, "123"},
        {"#'###", 1234, "1'234"},
        {"#'###", 1234567, "1234'567"},
        {"+#,#", 2, "+2.0"},
        {"+#,#", -2, "-2.0"},
        {"+#,#", 0, "0.0"},
        {"#,#", -2, "2.0"},
        {"-#,#", -2, "-2.0"},
        {"-#,#", 2, "2.0"},
        {"#,# dB", 6, "6.0 dB"},
        {"#,############", 0.5, "0.500000000"},
        {"#,##", 2.999, "2.00"},  // the fraction's 0.5 never carries into the integer part
        {"#, \xC3\xA4", 1, "1 \xC3\xA4"},  // a UTF-8 literal stays whole
        {"#,##", std::numeric_limits<double>::infinity(), "--"},
        {"#,##", -std::numeric_limits<double>::infinity(), "--"},
        {"#,##", std::nan(""), "--"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.pattern + " " + std::to_string(r.value));
        EXPECT_EQ(formatted(r.pattern, r.value), r.text);
    }
    // Brought to the pattern's decimals first, as the pattern formatter does.
    char buffer[256] = {};
    VST::Controls::format_by_pattern(buffer, "#,##", 2.999, 1, 0);
    EXPECT_STREQ(buffer, "3.00");
}

TEST(NumberPattern, LongPatternsAndHugeValuesStayBounded) {
    // 600 literal bytes with a placeholder at the front: cut to 512, the placeholder kept.
    const std::string long_pattern = "#" + std::string(599, 'a');
    const number_pattern p(long_pattern);
    EXPECT_EQ(p.pattern().size(), 512u);
    std::string out;
    p.format(7, out);
    EXPECT_EQ(out, "7" + std::string(511, 'a'));

    // A cut inside a two-byte character falls back before it.
    const std::string umlauts = "#" + std::string(510, 'b') + "\xC3\xA4";
    EXPECT_EQ(number_pattern(umlauts).pattern().size(), 511u);

    // The largest double fills 309 digits plus the placeholders' literals, all inside the buffer.
    out.clear();
    number_pattern(std::string(512, '#')).format(std::numeric_limits<double>::max(), out);
    EXPECT_EQ(out.size(), 309u);
    EXPECT_EQ(out.substr(0, 3), "179");
}

} // namespace
