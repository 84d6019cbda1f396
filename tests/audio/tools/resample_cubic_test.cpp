#include "audio/tools/resample_cubic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Audio::tools::resample_cubic;
using Audio::tools::resample_cubic_bounded;

// The Catmull-Rom curve between y1 and y2, in double precision.
double catmull_rom(double y0, double y1, double y2, double y3, double f) {
    return y1 + 0.5 * f * (y2 - y0) + f * f * (y0 - 2.5 * y1 + 2 * y2 - 0.5 * y3) +
           0.5 * f * f * f * (3 * (y1 - y2) + y3 - y0);
}

std::vector<float> ramp_and_wiggle(std::size_t n) {
    std::vector<float> s(n);
    for (std::size_t i = 0; i < n; ++i) s[i] = float(std::sin(double(i) * 0.7) + 0.01 * double(i));
    return s;
}

TEST(ResampleCubic, ReadsTheSourceOneSampleAheadOnTheCurve) {
    const std::vector<float> src = ramp_and_wiggle(64);
    for (const double step : {1.0, 0.5, 1.37, 2.0}) {
        const std::size_t n = std::size_t(55.0 / step);
        std::vector<float> out(n);
        resample_cubic(out.data(), src.data(), n, step);
        double t = 0;
        for (std::size_t k = 0; k < n; ++k, t += step) {
            const std::size_t i = std::size_t(t);
            const double want = catmull_rom(src[i], src[i + 1], src[i + 2], src[i + 3], t - double(i));
            ASSERT_NEAR(out[k], want, 1e-5) << step << " " << k;
        }
    }
}

TEST(ResampleCubic, TheBoundedFormReadsNothingPastTheEnd) {
    // Exactly 10 samples in a buffer of their own size: the sanitizer sees any read past them.
    const std::vector<float> src = ramp_and_wiggle(10);
    std::vector<float> out(14, 99.0f);
    resample_cubic_bounded(out.data(), src.data(), 14, 10, 1.0);
    for (std::size_t k = 0; k + 1 < 10; ++k) EXPECT_FLOAT_EQ(out[k], src[k + 1]) << k;
    EXPECT_EQ(out[9], 0.0f); // y1 lies past the end
    for (std::size_t k = 10; k < 14; ++k) EXPECT_EQ(out[k], 0.0f) << k;
    // Near the end the missing neighbours count as 0.
    std::vector<float> half(20);
    resample_cubic_bounded(half.data(), src.data(), 20, 10, 0.5);
    EXPECT_NEAR(half[15], catmull_rom(src[7], src[8], src[9], 0.0, 0.5), 1e-5);
    EXPECT_NEAR(half[17], catmull_rom(src[8], src[9], 0.0, 0.0, 0.5), 1e-5);
}

} // namespace
