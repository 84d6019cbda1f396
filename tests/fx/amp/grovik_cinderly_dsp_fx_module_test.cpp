// The Cinderly Distortion: derived values, the input filters and the mid cut redesigned
// every block, and the output bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "amp_test_support.h"

using namespace dsp::sampler;

namespace {
using cinderly = grovik_cinderly_dsp_fx_module;
}

TEST(grovik_cinderly, derived_values) {
    EXPECT_NEAR(cinderly::curve(0.13f), 0.5735f, 1e-4);
    struct row {
        float drive, mid, high;
        float k, cut_db, mid_factor, high_factor;
    };
    const row rows[] = {
        {13, 50, 33, 0.9237f, -0.916f, 0.053f, 0.198f}, // the default: a mid cut of about -0.9 dB
        {100, 0, 100, 1, 0, 0.003f, 0.6f},              // drive 100 removes the mid cut
        {0, 100, 0, 0, -12, 0.103f, 0},
    };
    for (const row& r : rows) {
        const cinderly::derived v = cinderly::derive(r.drive, 50, r.mid, r.high, 35);
        EXPECT_NEAR(v.k, r.k, 1e-4) << r.drive;
        EXPECT_NEAR(v.mix, 0.85f * r.k, 1e-4) << r.drive;
        EXPECT_NEAR(v.mid_cut_db, r.cut_db, 1e-3) << r.drive;
        EXPECT_NEAR(v.mid, r.mid_factor, 1e-6) << r.mid;
        EXPECT_NEAR(v.high, r.high_factor, 1e-6) << r.high;
    }
}

TEST(grovik_cinderly, input_filters_and_the_mid_cut_of_each_block) {
    cinderly m("", 0, 0, 13, 50, 50, 33, 35);
    amp_test::prepare(m, 48000);
    const amp_biquad& x = m.get_input_filter(1, 0);
    EXPECT_EQ(x.kind(), amp_biquad::high_pass);
    EXPECT_EQ(x.frequency(), 400.0);
    EXPECT_EQ(x.q(), 2.0);
    EXPECT_EQ(x.rate(), 48000.0);
    render_buffers ctx(64);
    std::vector<std::vector<float>> s(2, amp_test::noise(64, 0.1f));
    filter_test::run(m, s, 64, ctx);
    const amp_biquad& y = m.get_input_filter(1, 1);
    EXPECT_EQ(y.kind(), amp_biquad::peaking);
    EXPECT_EQ(y.frequency(), 850.0);
    EXPECT_NEAR(y.gain(), -0.916, 1e-3);
    m.set_parameter(0, 1.0f); // drive 100: the cut goes at the next block
    filter_test::run(m, s, 64, ctx);
    EXPECT_EQ(y.gain(), 0.0);
    // At the lowest rate the centre frequencies stay below Nyquist.
    m.set_sample_rate(0);
    EXPECT_EQ(m.get_input_filter(0, 0).rate(), 11025.0);
    EXPECT_EQ(m.get_input_filter(0, 0).frequency(), 400.0);
}

TEST(grovik_cinderly, level_scales_the_clipper_up_to_eight) {
    // The output is r^2 x 8 l x v with the clipper's v in -1..1: linear in the level, never
    // beyond 8.
    auto render = [](float level) {
        cinderly m("", 0, 0, 100, 100, 100, 100, level);
        amp_test::prepare(m, 44100);
        render_buffers ctx(256);
        std::vector<std::vector<float>> x(2, amp_test::noise(22050, 4.0f));
        filter_test::run(m, x, 256, ctx);
        return x;
    };
    const auto full = render(100), half = render(50);
    float peak = 0;
    for (std::size_t ch = 0; ch < 2; ++ch)
        for (std::size_t i = 0; i < full[ch].size(); ++i) {
            peak = std::max(peak, std::fabs(full[ch][i]));
            ASSERT_NEAR(half[ch][i], 0.5f * full[ch][i], 1e-6f) << i;
        }
    EXPECT_LE(peak, 8.0f);
    EXPECT_GT(peak, 0.5f);
}

TEST(grovik_cinderly, drive_zero_is_practically_silent) {
    cinderly m("", 0, 0, 0, 50, 50, 33, 100);
    amp_test::prepare(m, 44100, 1);
    render_buffers ctx(256);
    std::vector<std::vector<float>> x = {amp_test::noise(8192, 1.0f)};
    filter_test::run(m, x, 256, ctx);
    EXPECT_LT(filter_test::rms(x[0]), 1e-6);
}
