#include "base/platform/local_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Runs the body with TZ set, then puts the old zone back.
template <class F>
void in_time_zone(const char* zone, F body) {
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    setenv("TZ", zone, 1);
    tzset();
    body();
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(LocalTime, AbsoluteTimesSplitInTheLocalZone) {
    // 31 December 2023 23:59:59 UTC, in seconds from 1 January 2001.
    const double new_years_eve = 1704067199.0 - platform::absolute_time_unix_offset;
    struct row {
        const char* zone;
        tools::date_time expected;
    };
    const row rows[] = {
        {"UTC0", tools::date_time(31, 12, 2023, 23, 59, 59, 0)},
        {"CET-1", tools::date_time(1, 1, 2024, 0, 59, 59, 0)},
        {"EST5", tools::date_time(31, 12, 2023, 18, 59, 59, 0)},
    };
    for (const row& r : rows)
        in_time_zone(r.zone, [&] {
            const tools::date_time got = platform::date_time_from_absolute_time(new_years_eve);
            EXPECT_EQ(got.compare(r.expected, tools::precision_millisecond), 0) << r.zone;
        });
    in_time_zone("UTC0", [] {
        const tools::date_time epoch = platform::date_time_from_absolute_time(0.0);
        EXPECT_EQ(epoch.compare(tools::date_time(1, 1, 2001, 0, 0, 0, 0), 7), 0);
    });
}

TEST(LocalTime, CurrentDateTimeIsToday) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const tools::date_time got = platform::get_current_date_time();
    EXPECT_EQ(got.get_date().get_year(), local.tm_year + 1900);
    EXPECT_EQ(got.get_time().get_milliseconds(), 0);
}

} // namespace
