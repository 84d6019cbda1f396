#include "voice/smoothed_value.h"

#include <gtest/gtest.h>

namespace {

using pan_value = dsp::smoothed_value<dsp::values::straight_float<-100, 100, 1>>;
using percent_value = dsp::smoothed_value<dsp::values::straight_float<0, 100, 10>>;

TEST(SmoothedValue, AdvanceRampsLinearlyToTheTarget) {
    pan_value v(dsp::values::straight_float<-100, 100, 1>(0.0f), 0.0f, 100);
    EXPECT_EQ(v.advance(10), 0.0f); // nothing to do
    v.set_target(1.0f);
    EXPECT_EQ(v.get_frames_left(), 100u);
    EXPECT_FLOAT_EQ(v.advance(25), 0.25f);
    EXPECT_EQ(v.get_frames_left(), 75u);
    v.set_target(1.0f); // the same target leaves the ramp running
    EXPECT_EQ(v.get_frames_left(), 75u);
    EXPECT_FLOAT_EQ(v.advance(50), 0.75f);
    EXPECT_EQ(v.advance(500), 1.0f);
    EXPECT_EQ(v.get_frames_left(), 0u);
}

TEST(SmoothedValue, NormalisedSetters) {
    const struct {
        float n;
        float value, target;
    } pans[] = {{0.5f, 0.0f, 0.0f}, {1.0f, 100.0f, 1.0f}, {0.0f, -100.0f, -1.0f}, {2.0f, 100.0f, 1.0f},
                {0.2512f, -50.0f, -0.5f}, {-1.0f, -100.0f, -1.0f}};
    for (const auto& row : pans) {
        pan_value v(dsp::values::straight_float<-100, 100, 1>(0.0f), 0.0f, 1764);
        v.set_normalized(row.n);
        EXPECT_EQ(v.get_value().get(), row.value) << row.n;
        EXPECT_FLOAT_EQ(v.get_target(), row.target) << row.n;
        EXPECT_EQ(v.get_frames_left(), row.target == 0.0f ? 0u : 1764u) << row.n;
    }
    const struct {
        float n;
        float value, target;
    } percents[] = {{0.5f, 50.0f, 0.5f}, {0.12345f, 12.3f, 0.123f}, {1.5f, 100.0f, 1.0f}, {0.0f, 0.0f, 0.0f}};
    for (const auto& row : percents) {
        percent_value v(dsp::values::straight_float<0, 100, 10>(0.0f), 0.0f, 100);
        EXPECT_FLOAT_EQ(v.set_percent_normalized(row.n), row.target) << row.n;
        EXPECT_FLOAT_EQ(v.get_value().get(), row.value) << row.n;
    }
}

} // namespace

namespace {

TEST(SmoothedValue, RampInitialisersHoldTheirRangeAndRestAtTheirTarget) {
    const auto percent = dsp::sampler::percent_ramp_init(150.0f, 40.0f, 44100.0f);
    EXPECT_FLOAT_EQ(percent.get_value().get(), 100.0f);
    EXPECT_FLOAT_EQ(percent.get_current(), 1.0f);
    EXPECT_FLOAT_EQ(percent.get_target(), 1.0f);
    EXPECT_EQ(percent.get_frames_left(), 0u);
    EXPECT_EQ(percent.get_ramp_length(), 1764u);
    for (float exponent : {0.25f, 1.0f, 3.0f}) {
        const auto curved = dsp::sampler::curved_ramp_init(50.0f, 10.0f, 48000.0f, exponent);
        EXPECT_FLOAT_EQ(curved.get_value().get(), 100.0f) << exponent;
        EXPECT_FLOAT_EQ(curved.get_current(), 0.0f) << exponent;
        EXPECT_EQ(curved.get_ramp_length(), 480u);
    }
    EXPECT_FLOAT_EQ(dsp::sampler::curved_ramp_init(20000.0f, 1.0f, 1000.0f, 0.5f).get_current(), 1.0f);
}

} // namespace
