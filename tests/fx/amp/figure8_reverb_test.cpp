// The figure-eight room: construction, the first samples of an impulse, and the crosswise
// feedback between its branches.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "amp_test_support.h"
#include "fx/amp/figure8_reverb.h"

TEST(figure8_reverb, construction) {
    CDSPModule_Figure8reverb room;
    for (int32_t e = 0; e < CDSPModule_Figure8reverb::element_count; ++e) {
        EXPECT_EQ(room.element(e).allocated(), 5434) << e;
        EXPECT_EQ(room.element(e).tap_delay(0), 1.0f) << e;
        EXPECT_EQ(room.element(e).tap_smoother(0).frequency(), 10.0);
    }
    EXPECT_EQ(room.damping(0).frequency(), 10000.0);
    EXPECT_EQ(room.high_pass(1).frequency(), 100.0);
    const float w[4] = {0.5625f, 0.87890625f, 1.0f, 0.87890625f}; // (1 - (t - 0.5)^2)^2
    for (int32_t set = 0; set < 4; ++set)
        for (int32_t t = 0; t < 4; ++t) EXPECT_FLOAT_EQ(room.weights(set)[std::size_t(t)], w[t]);
    EXPECT_EQ(room.feedback_p(), 0.0f);
}

TEST(figure8_reverb, an_impulse_on_the_left_reaches_the_right_only_through_the_cross_feedback) {
    CDSPModule_Figure8reverb room;
    const float delays[8] = {23, 31, 29, 37, 7, 11, 13, 17};
    for (int32_t e = 0; e < 8; ++e) room.set_delay(e, delays[e]);
    // Tap 0 alone shows the input diffuser's direct path.
    room.set_weights(2, {1, 0, 0, 0});
    room.set_weights(3, {1, 0, 0, 0});
    const float g = room.allpass_gain();
    std::vector<float> left(64, 0.0f), right(64, 0.0f), out_left(64), out_right(64);
    left[0] = 1.0f;
    room.process(left.data(), right.data(), out_left.data(), out_right.data(), 64);
    EXPECT_FLOAT_EQ(out_left[0], -g);
    EXPECT_EQ(out_right[0], 0.0f);
    EXPECT_GT(std::fabs(out_right[1]), 1e-3f) << "through P from the next sample on";
    EXPECT_NE(room.feedback_p(), 0.0f);

    // With all four taps the left output at once is -g CL_0 plus the later sections' first answer;
    // the right one stays within the 1e-10 offset of its damping smoother.
    CDSPModule_Figure8reverb full;
    for (int32_t e = 0; e < 8; ++e) full.set_delay(e, delays[e]);
    full.set_weights(3, {1, 1, 1, 1});
    full.process(left.data(), right.data(), out_left.data(), out_right.data(), 2);
    EXPECT_LT(std::fabs(out_right[0]), 1e-9f);
    EXPECT_GT(std::fabs(out_right[1]), 1e-3f);
}

TEST(figure8_reverb, clear_silences_it) {
    CDSPModule_Figure8reverb room;
    std::vector<float> x = amp_test::noise(512, 1.0f), out_left(512), out_right(512);
    room.process(x.data(), x.data(), out_left.data(), out_right.data(), 512);
    room.clear();
    std::vector<float> zero(512, 0.0f);
    room.process(zero.data(), zero.data(), out_left.data(), out_right.data(), 512);
    for (std::size_t i = 0; i < 512; ++i) {
        ASSERT_LT(std::fabs(out_left[i]), 1e-8f) << i;
        ASSERT_LT(std::fabs(out_right[i]), 1e-8f) << i;
    }
}
