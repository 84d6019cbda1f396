// The instances of the value family that the editing views and their records use, each row
// checked against what it is to compute: steps, rounding of halves, clamping and the
// normalised form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fx/core/parameter_values.h"

namespace {

using namespace dsp::values;

constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();

TEST(ParameterValueInstances, EachInstanceStepsRoundsAndClamps) {
    {
        volume<-120, 12, 10> v(0);
        v.set_normalized(0.5f);
        EXPECT_FLOAT_EQ(v.get(), -54.0f);
        v.set_normalized(0.0f);
        EXPECT_EQ(v.get(), -120.0f);
        EXPECT_EQ(v.get_gain(), 0.0f);
        v.set_normalized(1.0f);
        EXPECT_EQ(v.get(), 12.0f);
        EXPECT_FLOAT_EQ(v.get_gain(), 4.0f);
        v.set(0.0f);
        EXPECT_FLOAT_EQ(v.get_normalized(), 120.0f / 132.0f);
        v.set_normalized(0.50004f); // 0.1 dB steps: 660.05 rounds to 660
        EXPECT_FLOAT_EQ(v.get(), -54.0f);
    }
    {
        volume<-120, 12, 100> v(0);
        v.set_normalized(0.500038f); // 0.01 dB steps: 6600.5 rounds up to 6601
        EXPECT_NEAR(v.get(), -53.99f, 1e-4);
        v.set(20.0f);
        EXPECT_EQ(v.get(), 12.0f);
    }
    {
        pitch<-60, 60, 100> p(0);
        p.set(70.0f);
        EXPECT_EQ(p.get(), 60.0f);
        EXPECT_FLOAT_EQ(p.get_ratio(), 32.0f);
        p.set(-30.0f);
        EXPECT_FLOAT_EQ(p.get_normalized(), 0.25f);
        pitch<-120, 120, 10> wide(-7.5f);
        EXPECT_EQ(wide.get(), -7.5f);
    }
    {
        integer<0, 15> step(0);
        step.set_normalized(0.5f); // 7.5 rounds up
        EXPECT_EQ(step.get(), 8);
        EXPECT_FLOAT_EQ(step.get_normalized(), 8.0f / 15.0f);
        integer<-60, 60> offset(0);
        offset.set_normalized(0.25f);
        EXPECT_EQ(offset.get(), -30);
        integer<1, 1025> limit(513);
        EXPECT_EQ(limit.get_normalized(), 0.5f);
    }
    {
        straight_float<0, 360, 100> angle(0);
        angle.set(400.0f);
        EXPECT_EQ(angle.get(), 360.0f);
        angle.set(90.0f);
        EXPECT_FLOAT_EQ(angle.get_normalized(), 0.25f);
        straight_float<-100, 100, 1> curve(0);
        curve.set_normalized(0.0625f); // 12.5 rounds up: -87
        EXPECT_EQ(curve.get(), -87.0f);
        curve.set(-150.0f);
        EXPECT_EQ(curve.get(), -100.0f);
        straight_float<0, 100, 100> fine(0);
        fine.set_normalized(0.12345f); // 1234.5 hundredths round up
        EXPECT_NEAR(fine.get(), 12.35f, 1e-5);
        EXPECT_NEAR(fine.get_normalized(), 0.1235f, 1e-6);
        straight_float<0, 100, 1> percent(0);
        percent.set_normalized(0.125f);
        EXPECT_EQ(percent.get(), 13.0f);
        percent.set(nan_value);
        EXPECT_EQ(percent.get(), 0.0f);
        straight_float<100, 20000, 1> cutoff(0);
        EXPECT_EQ(cutoff.get(), 100.0f) << "construction clamps";
        cutoff.set_normalized(1.0f);
        EXPECT_EQ(cutoff.get(), 20000.0f);
        straight_float<0, 999, 1000> tempo(333.0f);
        EXPECT_FLOAT_EQ(tempo.get_normalized(), 333.0f / 999.0f);
    }
    {
        time_frames<1> t(30000.0f, 44100.0f, 0.0f, 99000.0f);
        EXPECT_EQ(t.get_frames(), uint64_t(30000) * 44100 / 1000);
        time_frames<1> capped(120000.0f, 44100.0f, 0.0f, 99000.0f);
        EXPECT_EQ(capped.get(), 99000.0f);
        capped.set_normalized(0.5f);
        EXPECT_EQ(capped.get(), 49500.0f) << "whole ms";
        capped.set_normalized(nan_value);
        EXPECT_EQ(capped.get(), 0.0f);
        time_frames<100> fine(0.0f, 44100.0f, 0.0f, 99000.0f);
        fine.set(24750.0f);
        EXPECT_FLOAT_EQ(fine.get_normalized(), 0.25f);
    }
}

} // namespace
