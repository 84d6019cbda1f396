#include "audio/tools/level_meter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

using audio::level_meter;

TEST(LevelMeter, StartsEmptyWithTheDefaultRange) {
    const level_meter meter(10.0f);
    EXPECT_EQ(meter.get_value(), 0.0f);
    EXPECT_EQ(meter.get_peak(), 0.0f);
    EXPECT_EQ(meter.get_maximum(), 0.0f);
    EXPECT_EQ(meter.get_minimum(), 1.0f);
    EXPECT_EQ(meter.get_over_count(), 0);
    EXPECT_EQ(meter.get_floor(), -120.0f);
    EXPECT_EQ(meter.get_ceiling(), 6.0f);
    EXPECT_FALSE(meter.is_updated());
}

TEST(LevelMeter, LevelsAreSpreadByACubeRootBetweenFloorAndCeiling) {
    struct row {
        const char* name;
        float floor, ceiling, level;
        double shown;
        int overs;
    } rows[] = {
        {"0 dB on the default scale", -120, 6, 1.0f, 0.8025, 0},
        {"+6 dB at the ceiling", -120, 6, 2.0f, 1.0, 1},
        {"above the ceiling", -120, 6, 8.0f, 1.0, 1},
        {"silence", -120, 6, 0.0f, 0.0, 0},
        {"at the floor", -120, 6, std::pow(2.0f, -20.0f), 0.0, 0},
        {"NaN counts as silence", -120, 6, NAN, 0.0, 0},
        {"0 dB at a ceiling of 0", -60, 0, 1.0f, 1.0, 0},
        // f = -60 x (1 - 0.5) = -30 dB, 2^(-5) = 1/32, cube root 0.315.
        {"half way up a -60..0 scale", -60, 0, std::pow(2.0f, -5.0f), 0.31498, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        level_meter meter(10.0f);
        meter.set_range(r.floor, r.ceiling);
        meter.set_level(r.level);
        EXPECT_NEAR(meter.get_value(), r.shown, 1e-4);
        EXPECT_NEAR(meter.get_peak(), r.shown, 1e-4) << "the held value rises with the level";
        EXPECT_EQ(meter.get_over_count(), r.overs);
        EXPECT_TRUE(meter.is_updated());
    }
}

TEST(LevelMeter, TheHeldValueFallsAtTheFallRateAndKeepsTheLoudest) {
    level_meter meter(4.0f);
    meter.set_level(2.0f);
    meter.set_level(0.5f);
    EXPECT_EQ(meter.get_peak(), 1.0f) << "a quieter level does not lower the held value";
    EXPECT_EQ(meter.get_maximum(), 2.0f);
    meter.decay(1.0f);
    EXPECT_FLOAT_EQ(meter.get_peak(), 0.75f);
    meter.decay(10.0f);
    EXPECT_EQ(meter.get_peak(), 0.0f);
}

TEST(LevelMeter, ReductionPullsTheHeldValueDownAndReleaseBringsItBack) {
    level_meter meter(2.0f);
    meter.set_range(-60.0f, 0.0f);
    meter.release(10.0f);
    EXPECT_EQ(meter.get_peak(), 1.0f);
    meter.set_reduction(0.125f); // -18 dB: 2^(-3) shown as its cube root, 0.5
    EXPECT_FLOAT_EQ(meter.get_value(), 0.5f);
    EXPECT_FLOAT_EQ(meter.get_peak(), 0.5f);
    EXPECT_EQ(meter.get_minimum(), 0.125f);
    meter.set_reduction(1.0f); // no reduction: the held value stays down
    EXPECT_FLOAT_EQ(meter.get_value(), 1.0f);
    EXPECT_FLOAT_EQ(meter.get_peak(), 0.5f);
    meter.release(0.5f);
    EXPECT_FLOAT_EQ(meter.get_peak(), 0.75f);
    meter.release(5.0f);
    EXPECT_EQ(meter.get_peak(), 1.0f);
}

TEST(LevelMeter, ResetsClearTheReadoutsAndShowNoReduction) {
    level_meter meter(2.0f);
    meter.set_range(-120.0f, 0.0f);
    meter.set_level(2.0f);
    meter.set_reduction(0.25f);
    ASSERT_EQ(meter.get_over_count(), 1);
    meter.reset_extremes();
    EXPECT_EQ(meter.get_maximum(), 0.0f);
    EXPECT_EQ(meter.get_minimum(), 1.0f);
    EXPECT_EQ(meter.get_over_count(), 1) << "the over count stays";
    EXPECT_LT(meter.get_peak(), 1.0f) << "the display stays";
    meter.set_reduction(0.25f);
    meter.reset_reduction();
    EXPECT_EQ(meter.get_value(), 1.0f);
    EXPECT_EQ(meter.get_peak(), 1.0f);
    EXPECT_EQ(meter.get_minimum(), 1.0f);
    EXPECT_EQ(meter.get_over_count(), 0);
    // A copy carries every field.
    const level_meter copy = meter;
    EXPECT_EQ(copy.get_peak(), 1.0f);
    EXPECT_EQ(copy.get_ceiling(), 0.0f);
}

TEST(LevelMeter, ResettingTheExtremesLeavesTheDisplayFalling) {
    level_meter meter(800.0f);
    meter.set_level(0.9f);
    meter.set_reduction(0.25f);
    const float value = meter.get_value();
    const float held = meter.get_peak();
    meter.reset_extremes();
    EXPECT_EQ(meter.get_maximum(), 0.0f);
    EXPECT_EQ(meter.get_minimum(), 1.0f);
    EXPECT_EQ(meter.get_value(), value);
    EXPECT_EQ(meter.get_peak(), held);
    meter.set_level(0.5f);
    EXPECT_EQ(meter.get_maximum(), 0.5f) << "measuring starts again from nothing";
}

// A meter that shows level after level, repeats and changes of scale among them, shows each as
// a new meter on that scale does, to the bit.
TEST(LevelMeter, EveryLevelShowsAsOnAFreshMeterWhateverCameBefore) {
    struct step {
        float floor, ceiling, level;
    } steps[] = {
        {-120, 6, 0.25f}, {-120, 6, 0.25f}, {-60, 0, 0.25f}, {-60, 0, 0.25f}, {-60, 6, 0.25f},
        {-60, 6, 0.5f},   {-60, 6, 0.25f},  {-60, 6, NAN},   {-60, 6, NAN},   {-60, 6, 0.0f},
        {-60, 6, -0.0f},  {-60, 6, 3.0f},   {-60, 6, 3.0f},  {-120, 6, 3.0f}, {-120, -120, 3.0f},
    };
    level_meter meter(800.0f);
    for (const step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.floor << ".." << s.ceiling << " dB, level " << s.level);
        level_meter fresh(800.0f);
        fresh.set_range(s.floor, s.ceiling);
        fresh.set_level(s.level);
        meter.set_range(s.floor, s.ceiling);
        meter.decay(33.0f);
        meter.set_reduction(0.5f);
        meter.set_level(s.level);
        EXPECT_EQ(std::bit_cast<uint32_t>(meter.get_value()), std::bit_cast<uint32_t>(fresh.get_value()));
    }
}

} // namespace
