#include "sys/scheduling.h"

#include <gtest/gtest.h>

#include <sched.h>

namespace {

TEST(Scheduling, LevelsMapLinearlyOntoRealTimeRanges) {
    for (int policy : {SCHED_FIFO, SCHED_RR}) {
        const int low = sched_get_priority_min(policy);
        const int high = sched_get_priority_max(policy);
        struct row {
            int level;
            int expected;
        };
        const row rows[] = {
            {1, low},
            {99, high},
            {50, low + 49 * (high - low) / 98},
            {0, low},     // below the range: the minimum
            {-200, low},  // far below
            {150, high},  // above: the maximum
        };
        for (const row& r : rows)
            EXPECT_EQ(platform::sys::priority_for_level(policy, r.level), r.expected)
                << "policy " << policy << " level " << r.level;
    }
    EXPECT_EQ(platform::sys::priority_for_level(SCHED_OTHER, 65), 65) << "other policies take the level as it is";
    EXPECT_EQ(platform::sys::priority_for_level(0, 65), 65);
}

TEST(Scheduling, ProcessorsAreCountedAndYieldReturns) {
    EXPECT_GE(platform::get_processor_count(), 1u);
    platform::yield_thread();
}

} // namespace
