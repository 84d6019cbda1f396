#include "base/tools/date_time.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct ymd {
    int day, month, year;
};

TEST(Date, DaysInMonthRollsMonthsIntoNeighbouringYears) {
    struct row {
        int month, year, days;
    };
    const row rows[] = {
        {2, 2000, 29}, {2, 2024, 29}, {2, 1900, 28}, {2, 2023, 28},
        {0, 2024, 31},   // December 2023
        {13, 2024, 31},  // January 2025
        {14, 2023, 29},  // February 2024
        {-10, 2024, 28}, // February 2023
        {-12, 2024, 31}, // December 2022
        {-22, 2021, 28}, // February 2019
        {-23, 2021, 31}, // January 2019
        {4, 2023, 30},   {12, 2023, 31},
    };
    for (const row& r : rows)
        EXPECT_EQ(tools::date::days_in_month(r.month, r.year), r.days) << "month " << r.month << " of " << r.year;
}

TEST(Date, AddDaysCrossesMonthsYearsAndLeapDays) {
    struct row {
        ymd from;
        int days;
        ymd to;
    };
    const row rows[] = {
        {{1, 3, 2024}, -1, {29, 2, 2024}}, {{2, 2, 2023}, -1, {1, 2, 2023}},  {{1, 1, 2024}, -1, {31, 12, 2023}},
        {{28, 2, 2023}, 1, {1, 3, 2023}},  {{31, 12, 2023}, 1, {1, 1, 2024}}, {{1, 1, 2024}, 366, {1, 1, 2025}},
        {{15, 6, 2024}, 0, {15, 6, 2024}},
        // Further back than the year before: still a real date.
        {{1, 1, 2024}, -800, {23, 10, 2021}},
    };
    for (const row& r : rows) {
        tools::date d(r.from.day, r.from.month, r.from.year);
        d.add_days(r.days);
        EXPECT_EQ(d.get_day(), r.to.day) << r.from.day << "." << r.from.month << "." << r.from.year << " + " << r.days;
        EXPECT_EQ(d.get_month(), r.to.month);
        EXPECT_EQ(d.get_year(), r.to.year);
    }
}

TEST(Date, DayIndexAndSetFromDayIndexAreInverse) {
    struct row {
        ymd date;
        int first_year, index;
    };
    const row rows[] = {
        {{1, 1, 2024}, 2024, 0},   {{31, 12, 2024}, 2024, 365}, {{1, 3, 2024}, 2024, 60},
        {{1, 1, 2025}, 2024, 366}, {{1, 1, 2023}, 2024, -365},
    };
    for (const row& r : rows) {
        const tools::date d(r.date.day, r.date.month, r.date.year);
        EXPECT_EQ(d.day_index(r.first_year), r.index);
        tools::date back;
        back.set_from_day_index(r.index, r.first_year);
        EXPECT_EQ(back.compare(d, tools::precision_day), 0) << "index " << r.index;
    }
}

TEST(DateTime, CompareStopsAtThePrecision) {
    const tools::date_time ten(5, 5, 2020, 10, 0, 0, 0);
    const tools::date_time eleven(5, 5, 2020, 11, 0, 0, 0);
    struct row {
        tools::date_time a, b;
        int precision;
        int sign;
    };
    const row rows[] = {
        {ten, eleven, 3, 0},
        {ten, eleven, 4, -1},
        {ten, eleven, 0, 0},
        {eleven, ten, 4, 1},
        {ten, eleven, 99, -1},
        {tools::date_time(5, 5, 2020, 10, 0, 0, 1), ten, 6, 0},
        {tools::date_time(5, 5, 2020, 10, 0, 0, 1), ten, 7, 1},
        {tools::date_time(5, 5, 2020, 10, 0, 0, 1), ten, -1, 1},
        {tools::date_time(31, 12, 2019, 23, 0, 0, 0), ten, 1, -1},
        {tools::date_time(9, 5, 2020, 0, 0, 0, 0), ten, 2, 0},
        {tools::date_time(9, 5, 2020, 0, 0, 0, 0), ten, 3, 1},
        // The date decides before any time field.
        {tools::date_time(4, 5, 2020, 23, 0, 0, 0), ten, 7, -1},
    };
    for (const row& r : rows) {
        const int c = r.a.compare(r.b, r.precision);
        EXPECT_EQ((c > 0) - (c < 0), r.sign) << "precision " << r.precision;
    }
    // The result is the difference of the deciding field.
    EXPECT_EQ(ten.compare(eleven, 4), -1);
    EXPECT_EQ(tools::date_time(5, 5, 2023, 0, 0, 0, 0).compare(ten, 1), 3);
}

TEST(DateTime, ExtremeFieldsCompareWithoutOverflow) {
    const tools::time low(INT32_MIN, 0, 0, 0);
    const tools::time high(INT32_MAX, 0, 0, 0);
    EXPECT_LT(low.compare(high, 4), 0);
    EXPECT_GT(high.compare(low, 4), 0);
}

} // namespace
