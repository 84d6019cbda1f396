#include "fx/core/gain_smoother.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using dsp::gain_smoother;

TEST(gain_smoother, rests_glides_and_scales) {
    struct row {
        float start;
        float wanted;
        uint64_t length;
        std::vector<float> expected; // a block of four ones
    };
    const row rows[] = {
        {1.0f, 1.0f, 8, {1, 1, 1, 1}},                  // untouched
        {0.5f, 0.5f, 8, {0.5f, 0.5f, 0.5f, 0.5f}},      // constant scale
        {2.0f, 1.0f, 8, {2.0f, 1.875f, 1.75f, 1.625f}}, // half of the glide in this block
        {2.0f, 1.0f, 4, {2.0f, 1.75f, 1.5f, 1.25f}},    // the whole glide
        {0.0f, 1.0f, 2, {0.0f, 0.25f, 0.5f, 0.75f}},    // a glide shorter than the block ends on 1
    };
    for (const row& r : rows) {
        gain_smoother g(r.start, r.length);
        g.set_target(r.wanted);
        std::vector<float> a(4, 1.0f), b(4, 1.0f);
        float* p[2] = {a.data(), b.data()};
        g.process(p, 4, 2);
        EXPECT_EQ(a, r.expected) << r.start << " " << r.length;
        EXPECT_EQ(b, r.expected);
    }
    // At exactly 1 the buffers are not even read: a NaN stays the same NaN.
    gain_smoother unity(1.0f);
    std::vector<float> x = {std::nanf("1"), 3.0f};
    float* p = x.data();
    unity.process(&p, 2, 1);
    EXPECT_TRUE(std::isnan(x[0]));
    EXPECT_EQ(x[1], 3.0f);
    // A new wanted gain restarts the glide over its full length.
    gain_smoother g(1.0f, 100);
    g.set_target(2.0f);
    std::vector<float> y(10, 1.0f);
    float* q = y.data();
    g.process(&q, 10, 1);
    EXPECT_EQ(g.get_frames_left(), 90u);
    g.set_target(0.5f);
    g.process(&q, 10, 1);
    EXPECT_EQ(g.get_frames_left(), 90u);
}
