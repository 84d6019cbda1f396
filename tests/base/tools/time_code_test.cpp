#include "base/tools/time_code.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(TimeCode, FromFramesSplitsIntoUnits) {
    struct row {
        double frames, rate;
        int32_t hours, minutes, seconds, ms, us;
    };
    const row rows[] = {
        {5400000.0, 48000.0, 0, 1, 52, 500, 0},
        {44099.9999, 44100.0, 0, 0, 1, 0, 0},
        {88200.0, 44100.0, 0, 0, 2, 0, 0},
        {3991050.0, 44100.0, 0, 1, 30, 500, 0},
        {7200.0 * 1000.0 + 1.5, 1000.0, 2, 0, 0, 1, 500},
        {0.0, 44100.0, 0, 0, 0, 0, 0},
        {100.0, 0.0, 0, 0, 0, 0, 0},
        {std::nan(""), 44100.0, 0, 0, 0, 0, 0},
    };
    for (const row& r : rows) {
        tools::time_code t;
        t.from_frames(r.frames, r.rate);
        EXPECT_EQ(t.hours, r.hours) << r.frames;
        EXPECT_EQ(t.minutes, r.minutes) << r.frames;
        EXPECT_EQ(t.seconds, r.seconds) << r.frames;
        EXPECT_EQ(t.milliseconds, r.ms) << r.frames;
        EXPECT_EQ(t.microseconds, r.us) << r.frames;
    }
}

} // namespace
