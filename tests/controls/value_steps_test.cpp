// The banded keyboard steps: 1, 10 and 100 units by the value's size, the landing on a band's
// last unit when moving towards zero, negative values, the offset and a missing scale.
#include "controls/value_steps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using VST::quendel::large_value_step;
using VST::quendel::medium_value_step;
using VST::quendel::step_value_by_magnitude;

using step_function = double (*)(double, double, double, double);

TEST(ValueSteps, BandsAndLandings) {
    struct row {
        const char* name;
        step_function step;
        double direction;
        double value;
        double scale;
        double offset;
        double expected;
    };
    const row rows[] = {
        {"large: 10050 down lands on 9999", large_value_step, -1, 10050, 1, 0, 9999},
        {"large: 10050 up steps 10", large_value_step, 1, 10050, 1, 0, 10060},
        {"large: 9999 up steps 1", large_value_step, 1, 9999, 1, 0, 10000},
        {"large: 10100 down steps 10", large_value_step, -1, 10100, 1, 0, 10090},
        {"large: 100500 down lands on 99999", large_value_step, -1, 100500, 1, 0, 99999},
        {"large: 101000 down steps 100", large_value_step, -1, 101000, 1, 0, 100900},
        {"large: 100000 up steps 100", large_value_step, 1, 100000, 1, 0, 100100},
        {"large: -10050 towards zero lands on -9999", large_value_step, 1, -10050, 1, 0, -9999},
        {"large: -10050 away from zero steps 10", large_value_step, -1, -10050, 1, 0, -10060},
        {"large: 0 down steps 1", large_value_step, -1, 0, 1, 0, -1},
        {"medium: -1005 up lands on -999", medium_value_step, 1, -1005, 1, 0, -999},
        {"medium: 1005 down lands on 999", medium_value_step, -1, 1005, 1, 0, 999},
        {"medium: 10050 down lands on 9999", medium_value_step, -1, 10050, 1, 0, 9999},
        {"medium: 1010 down steps 10", medium_value_step, -1, 1010, 1, 0, 1000},
        {"medium: 999 up steps 1", medium_value_step, 1, 999, 1, 0, 1000},
        {"medium: 20000 up steps 100", medium_value_step, 1, 20000, 1, 0, 20100},
        {"scaled: 10.050 in units of 1/1000", large_value_step, -1, 10.05, 1000, 0, 9.999},
        {"an offset of 100 moves the bands: 9950 is 10050 units", large_value_step, -1, 9950, 1, 100, 9899},
        {"an offset of 100 and 9850 steps 1", large_value_step, -1, 9850, 1, 100, 9849},
        {"no scale: unchanged", large_value_step, 1, 12345, 0, 0, 12345},
        {"no scale, medium: unchanged", medium_value_step, -1, 0.5, 0, 0, 0.5},
    };
    for (const row& r : rows) EXPECT_DOUBLE_EQ(r.step(r.direction, r.value, r.scale, r.offset), r.expected) << r.name;
}

// The frequency step on a range from 0 of 19900 units (a display of 100 to 20000 Hz counts
// from 0; the offset moves the magnitude).
TEST(ValueSteps, StepByMagnitude) {
    struct row {
        const char* name;
        double direction;
        double units;
        double scale;
        double offset;
        double expected_units;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const row rows[] = {
        {"999 up: one unit", 1, 999, 19900, 0, 1000},
        {"1000 down lands on 999", -1, 1000, 19900, 0, 999},
        {"1000 up: ten units", 1, 1000, 19900, 0, 1010},
        {"1005 up: 1015 snapped to tens, halves up", 1, 1005, 19900, 0, 1020},
        {"1009 down lands on 999", -1, 1009, 19900, 0, 999},
        {"2000 down", -1, 2000, 19900, 0, 1990},
        {"2004 up snaps to 2010", 1, 2004, 19900, 0, 2010},
        {"0 down leaves the range below", -1, 0, 19900, 0, -1},
        {"offset 100: 900 units are magnitude 1000, a step down lands on 899", -1, 900, 19900, 100, 899},
        {"offset 100: 905 up snaps in units from the range start", 1, 905, 19900, 100, 920},
        {"negative: -1005 towards zero lands on -999", 1, -1005, 1000, 0, -999},
        {"negative: -1005 away from zero: -1015 snapped, halves up", -1, -1005, 1000, 0, -1010},
    };
    for (const row& r : rows) {
        const double v = r.units / r.scale;
        EXPECT_NEAR(step_value_by_magnitude(r.direction, v, r.scale, r.offset) * r.scale, r.expected_units, 1e-6)
            << r.name;
    }
    // What leaves the value unchanged.
    EXPECT_EQ(step_value_by_magnitude(1, 0.25, 0, 0), 0.25);
    EXPECT_EQ(step_value_by_magnitude(1, 0.25, -10, 0), 0.25);
    EXPECT_TRUE(std::isnan(step_value_by_magnitude(1, nan, 100, 0)));
    EXPECT_EQ(step_value_by_magnitude(1, 0.25, nan, 0), 0.25);
    EXPECT_EQ(step_value_by_magnitude(1, 0.25, std::numeric_limits<double>::infinity(), 0), 0.25);
    EXPECT_EQ(step_value_by_magnitude(-1, 0.25, 100, nan), 0.25);
}

// The denominators' step: from a value to the power of two one step above or below the one
// at or over it, never between two powers; values that are no positive number stay.
TEST(ValueSteps, PowerOfTwoStep) {
    struct row {
        double direction, value, scale, expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const row rows[] = {
        {1, 4, 1, 8},   {-1, 4, 1, 2},  {1, 2, 1, 4},   {-1, 2, 1, 1},  {1, 12, 1, 32}, {-1, 12, 1, 8},
        {1, 32, 1, 64}, {1, 4, 2, 4},   {0, 5, 1, 8},   {1, 0, 1, 0},   {1, -4, 1, -4}, {1, 4, 0, 4},
    };
    for (const row& r : rows)
        EXPECT_DOUBLE_EQ(VST::quendel::power_of_two_step(r.direction, r.value, r.scale, 0.0), r.expected)
            << r.direction << " from " << r.value << " over " << r.scale;
    EXPECT_TRUE(std::isnan(VST::quendel::power_of_two_step(1, nan, 1, 0)));
}

} // namespace
