#include "fft/real_fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using platform::fft::real_fft_plans;

TEST(PlatformRealFft, InverseOfForwardIsNTimesTheInput) {
    real_fft_plans plans(10);
    ASSERT_TRUE(plans.valid());
    EXPECT_EQ(plans.max_log2n(), 10u);
    for (unsigned log2n : {1u, 2u, 5u, 10u}) {
        const unsigned n = 1u << log2n;
        std::vector<float> x(n), data(n);
        for (unsigned i = 0; i < n; ++i) x[i] = data[i] = float(std::sin(0.37 * i) + 0.25 * (i % 3));
        plans.forward(data.data(), log2n);
        plans.inverse(data.data(), log2n);
        for (unsigned i = 0; i < n; ++i) EXPECT_NEAR(data[i], n * x[i], 1e-4 * n) << n << " " << i;
    }
}

TEST(PlatformRealFft, PackedLayoutOfTwoPoints) {
    real_fft_plans plans(1);
    float data[2] = {3, 1};
    plans.forward(data, 1);
    EXPECT_EQ(data[0], 4.0f); // DC
    EXPECT_EQ(data[1], 2.0f); // Nyquist
}

TEST(PlatformRealFft, SizesOutsideTheRangeGiveNoSetup) {
    EXPECT_FALSE(real_fft_plans(0).valid());
    EXPECT_FALSE(real_fft_plans(16).valid());
    EXPECT_FALSE(real_fft_plans().valid());
}
