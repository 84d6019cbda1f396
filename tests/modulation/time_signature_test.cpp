#include "modulation/time_signature.h"

#include <gtest/gtest.h>

TEST(time_signature, set_denominator_clamps_and_rounds_up_to_a_power_of_two) {
    const struct {
        int8_t given;
        int8_t stored;
    } cases[] = {{-128, 2}, {0, 2}, {1, 2}, {2, 2}, {3, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 16}, {17, 32}, {32, 32}, {33, 32}, {127, 32}};
    for (const auto& c : cases) {
        midi::time_signature s{6, 8};
        EXPECT_EQ(s.set_denominator(c.given), c.stored) << int(c.given);
        EXPECT_EQ(s.denominator, c.stored);
        EXPECT_EQ(s.numerator, 6);
    }
}
