// The rows' date text against the reference date, across the first of a month and of a year, at
// noon and midnight, and at the ends of the dates a file system holds.
#include "editor/browser/browser_date_text.h"

#include <gtest/gtest.h>

namespace {

using tools::date_time;

TEST(browser_date_text, RelativeDaysAndTheTwelveHourClock) {
    const struct {
        date_time date, reference;
        const char* text;
    } rows[] = {
        {{14, 3, 2023, 12, 5, 0, 0}, {14, 3, 2023, 18, 0, 0, 0}, "today, 0:5pm"},
        {{14, 3, 2023, 3, 7, 0, 0}, {14, 3, 2023, 18, 0, 0, 0}, "today, 3:7am"},
        {{14, 3, 2023, 0, 0, 0, 0}, {14, 3, 2023, 0, 0, 0, 0}, "today, 0:0am"},
        {{13, 3, 2023, 23, 59, 0, 0}, {14, 3, 2023, 0, 1, 0, 0}, "yesterday, 11:59pm"},
        {{28, 2, 2023, 11, 0, 0, 0}, {1, 3, 2023, 9, 0, 0, 0}, "yesterday, 11:0am"},   // across a month
        {{29, 2, 2024, 11, 0, 0, 0}, {1, 3, 2024, 9, 0, 0, 0}, "yesterday, 11:0am"},   // a leap year
        {{31, 12, 2023, 13, 30, 0, 0}, {1, 1, 2024, 9, 0, 0, 0}, "yesterday, 1:30pm"}, // across a year
        {{30, 12, 2023, 13, 30, 0, 0}, {1, 1, 2024, 9, 0, 0, 0}, "dec 30. 2023, 1:30pm"},
        {{15, 3, 2023, 8, 0, 0, 0}, {14, 3, 2023, 8, 0, 0, 0}, "mar 15. 2023, 8:0am"}, // after the reference
        {{1, 1, 1970, 0, 0, 0, 0}, {31, 12, 2100, 23, 59, 59, 999}, "jan 1. 1970, 0:0am"},
        {{31, 12, 2100, 23, 59, 0, 0}, {1, 1, 1970, 0, 0, 0, 0}, "dec 31. 2100, 11:59pm"},
        {{1, 13, 2023, 1, 1, 0, 0}, {14, 3, 2023, 0, 0, 0, 0}, "? 1. 2023, 1:1am"},    // no such month
    };
    for (const auto& r : rows) EXPECT_EQ(quendel::format_date(r.date, r.reference), r.text) << r.text;
}

TEST(browser_date_text, MillisecondsSince1970) {
    EXPECT_EQ(quendel::milliseconds_since_1970({1, 1, 1970, 0, 0, 0, 0}), 0);
    EXPECT_EQ(quendel::milliseconds_since_1970({2, 1, 1970, 0, 0, 1, 5}), 86401005);
    EXPECT_EQ(quendel::milliseconds_since_1970({31, 12, 1969, 23, 59, 59, 999}), -1);
    EXPECT_EQ(quendel::milliseconds_since_1970({1, 1, 2100, 0, 0, 0, 0}), int64_t(47482) * 86400000);
}

} // namespace
