// The Fuzz: derived values, filter table, envelope follower coefficients and output bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "amp_test_support.h"

using namespace dsp::sampler;

namespace {
using fuzz = grovik_fuzz_dsp_fx_module;

float peak(const std::vector<std::vector<float>>& x, std::size_t from = 0) {
    float p = 0;
    for (const auto& ch : x)
        for (std::size_t i = from; i < ch.size(); ++i) p = std::max(p, std::fabs(ch[i]));
    return p;
}
} // namespace

TEST(grovik_fuzz, derived_values) {
    struct row {
        float drive, tone, level;
        float m, in_gain, out_gain, w_low, w_high;
    };
    const row rows[] = {
        {0, 0, 0, 0, 0.03f, 0, 0.3f, 0.07f},          // drive 0: input gain 0.03, the 800 Hz low-pass bypassed
        {100, 100, 100, 1, 1.03f, 4, 0.225f, 0.42f},  // drive 100: m = 1
        {50, 50, 50, 0.75f, 0.53f, 2, 0.2625f, 0.245f},
        {250, -10, 35, 1, 1.03f, 1.4f, 0.3f, 0.07f},  // out of range: clamped to 0..1 first
    };
    for (const row& r : rows) {
        const fuzz::derived v = fuzz::derive(r.drive, r.tone, r.level);
        EXPECT_NEAR(v.m, r.m, 1e-6) << r.drive;
        EXPECT_NEAR(v.in_gain, r.in_gain, 1e-6) << r.drive;
        EXPECT_NEAR(v.out_gain, r.out_gain, 1e-6) << r.level;
        EXPECT_NEAR(v.w_low, r.w_low, 1e-6) << r.tone;
        EXPECT_NEAR(v.w_high, r.w_high, 1e-6) << r.tone;
    }
}

TEST(grovik_fuzz, filter_table_and_envelope_coefficients) {
    struct pole {
        double f;
        bool oversampled;
    };
    const pole poles[] = {{150, false}, {800, true}, {500, false}, {9000, false}, {2000, false}};
    for (float rate : {44100.0f, 96000.0f, 192000.0f}) {
        fuzz m("", 0, 0, 12, 43, 35);
        m.set_sample_rate(rate);
        const double os = m.get_oversampled_rate();
        for (int32_t j = 0; j < 5; ++j) {
            EXPECT_EQ(m.get_pole(4, j).frequency(), poles[j].f) << j;
            EXPECT_EQ(m.get_pole(4, j).rate(), std::min(poles[j].oversampled ? os : double(rate), 192000.0)) << j;
        }
        EXPECT_EQ(m.get_anti_alias(0, 0).frequency(), 8000.0);
        EXPECT_EQ(m.get_anti_alias(0, 3).q(), 0.6000000238418579);
        // 1 % of a step after 1 ms (attack) and 100 ms (release) at the oversampled rate.
        EXPECT_NEAR(std::pow(m.get_attack(), 0.001 * os), 0.01, 1e-6) << rate;
        EXPECT_NEAR(std::pow(m.get_release(), 0.1 * os), 0.01, 1e-6) << rate;
    }
}

TEST(grovik_fuzz, output_never_beyond_two) {
    struct row {
        float drive, tone, level;
    };
    const row rows[] = {{100, 100, 100}, {0, 0, 100}, {50, 43, 100}, {100, 0, 35}};
    float loudest = 0;
    for (const row& r : rows) {
        fuzz m("", 0, 0, r.drive, r.tone, r.level);
        amp_test::prepare(m, 44100);
        render_buffers ctx(256);
        std::vector<std::vector<float>> x(2, amp_test::noise(22050, 8.0f));
        filter_test::run(m, x, 256, ctx);
        EXPECT_LE(peak(x), 2.0f) << r.drive << " " << r.tone << " " << r.level;
        loudest = std::max(loudest, peak(x));
    }
    EXPECT_GT(loudest, 1.4f) << "full drive, tone and level clip hard";
}

TEST(grovik_fuzz, drive_zero_still_passes_the_signal) {
    fuzz m("", 0, 0, 0, 43, 100);
    amp_test::prepare(m, 44100, 1);
    render_buffers ctx(256);
    std::vector<std::vector<float>> x = {filter_test::sine(8192, 440, 44100, 1.0f)};
    filter_test::run(m, x, 256, ctx);
    EXPECT_GT(filter_test::rms(x[0], 4096), 1e-3);
}
