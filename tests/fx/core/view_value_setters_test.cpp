// The normalised setters the effect panels write through, against the table of cases the
// panels rely on: the volume classes' floors and steps, a time in frames at the chain's rate,
// an equaliser band taking its own value again, and a time signature's denominator.
#include <gtest/gtest.h>

#include <cmath>

#include "fx/core/parameter_values.h"
#include "fx/eq/dsp_eq_item.h"
#include "modulation/time_signature.h"

namespace {

using namespace dsp::values;

TEST(ViewValueSetters, VolumesTakeTheirRangesAndGains) {
    struct row {
        const char* name;
        float x;
        float db, gain;
    };
    volume<-120, -6, 10> noise(-60.0f);
    const row low[] = {{"floor", 0.0f, -120.0f, 0.0f}, {"top", 1.0f, -6.0f, 0.5f}, {"NaN", std::nanf(""), -120.0f, 0.0f}};
    for (const row& r : low) {
        noise.set_normalized(r.x);
        EXPECT_FLOAT_EQ(noise.get_db(), r.db) << r.name;
        EXPECT_FLOAT_EQ(noise.get_gain(), r.gain) << r.name;
    }
    volume<0, 48, 10> drive(0.0f);
    drive.set_normalized(0.5f);
    EXPECT_FLOAT_EQ(drive.get_db(), 24.0f);
    EXPECT_FLOAT_EQ(drive.get_gain(), 16.0f);
}

TEST(ViewValueSetters, TimeInFramesAtTheRate) {
    time_frames<10> t(10.0f, 48000.0f, 0.0f, 100.0f);
    t.set_normalized(0.5f);
    EXPECT_FLOAT_EQ(t.get_ms(), 50.0f);
    EXPECT_EQ(t.get_frames(), 2400u);
}

TEST(ViewValueSetters, AnEqBandTakingItsOwnValueChangesNothing) {
    dsp::sampler::dsp_eq_item band(0, 1, 1000.0f, 6.0f, 1.0f, 48000.0f);
    const float db = band.get_gain_db();
    const float gain = band.get_gain();
    band.set_gain_normalized((db + 24.0f) / 48.0f);
    EXPECT_EQ(band.get_gain_db(), db);
    EXPECT_EQ(band.get_gain(), gain);
    band.set_gain_normalized(0.75f);
    EXPECT_FLOAT_EQ(band.get_gain_db(), 12.0f);
    EXPECT_FLOAT_EQ(band.get_gain(), 4.0f);
}

TEST(ViewValueSetters, DenominatorsArePowersOfTwoFromTwoToThirtyTwo) {
    const std::pair<int8_t, int8_t> rows[] = {{1, 2}, {-3, 2}, {-128, 2}, {3, 4}, {5, 8}, {9, 16},
                                              {16, 16}, {17, 32}, {100, 32}, {127, 32}};
    for (const auto& [d, expected] : rows) {
        midi::time_signature ts{3, 4};
        EXPECT_EQ(ts.set_denominator(d), expected) << int(d);
        EXPECT_EQ(ts.denominator, expected) << int(d);
        EXPECT_EQ(ts.numerator, 3);
    }
}

} // namespace
