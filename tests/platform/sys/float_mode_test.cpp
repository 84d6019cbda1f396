#include "sys/float_mode.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

// Kept from the optimiser: the product must be computed at run time, in the mode then set.
volatile float tiny = FLT_MIN;
volatile float half = 0.5f;

TEST(scoped_flush_to_zero, subnormals_become_zero_inside_and_the_mode_returns_after) {
#if defined(__x86_64__) || defined(__i386__) || defined(__aarch64__)
    ASSERT_FALSE(platform::sys::flushes_to_zero());
    EXPECT_EQ(std::fpclassify(tiny * half), FP_SUBNORMAL);
    {
        const platform::sys::scoped_flush_to_zero mode;
        EXPECT_TRUE(platform::sys::flushes_to_zero());
        EXPECT_EQ(tiny * half, 0.0f);
        {
            // Nested (a host that already flushes): the inner one leaves the mode as it found it.
            const platform::sys::scoped_flush_to_zero inner;
            EXPECT_EQ(tiny * half, 0.0f);
        }
        EXPECT_TRUE(platform::sys::flushes_to_zero());
    }
    EXPECT_FALSE(platform::sys::flushes_to_zero());
    EXPECT_EQ(std::fpclassify(tiny * half), FP_SUBNORMAL);
#else
    GTEST_SKIP() << "this processor has no flush-to-zero mode";
#endif
}

} // namespace
