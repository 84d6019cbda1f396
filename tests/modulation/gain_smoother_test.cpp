#include "modulation/gain_smoother.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(GainSmoother, ConstantGainsAndARampOverSeveralBlocks) {
    std::vector<float> left(64, 1.0f), right(64, 2.0f);
    float* channels[] = {left.data(), right.data()};
    dsp::gain_smoother unity(1.0f, 100);
    unity.process(channels, 64, 2);
    EXPECT_EQ(left, std::vector<float>(64, 1.0f)); // untouched
    dsp::gain_smoother half(0.5f, 100);
    half.process(channels, 64, 2);
    EXPECT_EQ(left, std::vector<float>(64, 0.5f));
    EXPECT_EQ(right, std::vector<float>(64, 1.0f));

    // From 1 to 0 over 100 frames, in blocks of 64: frame t of the ramp gets 1 - t / 100.
    dsp::gain_smoother fade(1.0f, 100);
    fade.set_wanted_gain(0.0f);
    std::vector<float> all;
    for (int block = 0; block < 3; ++block) {
        std::vector<float> ones(64, 1.0f);
        float* one[] = {ones.data()};
        fade.process(one, 64, 1);
        all.insert(all.end(), ones.begin(), ones.end());
    }
    for (int t = 0; t < 64; ++t) EXPECT_NEAR(all[std::size_t(t)], 1.0f - float(t) / 100.0f, 1e-6) << t;
    // The second block ramps from 0.36 to 0 over its 64 frames; then silence.
    EXPECT_NEAR(all[64], 0.36f, 1e-6);
    for (int t = 128; t < 192; ++t) EXPECT_EQ(all[std::size_t(t)], 0.0f) << t;
    EXPECT_EQ(fade.get_frames_left(), 0u);
}

} // namespace
