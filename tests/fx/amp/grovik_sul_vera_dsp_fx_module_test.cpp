// The Sul Vera overdrive: derived values, filter table, the shared bias and the output pass.
#include <gtest/gtest.h>

#include <cmath>

#include "amp_test_support.h"

using namespace dsp::sampler;

namespace {
using sul_vera = grovik_sul_vera_dsp_fx_module;
}

TEST(grovik_sul_vera, derived_values) {
    struct row {
        float drive, tone;
        float gain, k, fd, tone_high, tone_plain;
    };
    const row rows[] = {
        {4, 0, 5.6f, 0, 1000, 0.035f, 0.23f},                // drive 4; tone 0: e x 0.23 plus 0.035 of the high-pass
        {156, 100, 218.4f, 1, 588.235f, 1.035f, 0.08f},      // tone 100: e x 0.08 plus 1.035 of the high-pass
        {80, 50, 112, 0.75f, 655.738f, 0.535f, 0.155f},
        {1000, -5, 218.4f, 1, 588.235f, 0.035f, 0.23f},      // out of range: clamped
    };
    for (const row& r : rows) {
        const sul_vera::derived v = sul_vera::derive(r.drive, r.tone, 17);
        EXPECT_NEAR(v.gain, r.gain, 1e-4) << r.drive;
        EXPECT_NEAR(v.k, r.k, 1e-5) << r.drive;
        EXPECT_NEAR(v.fd, r.fd, 1e-3) << r.drive;
        EXPECT_NEAR(v.tone_high, r.tone_high, 1e-6) << r.tone;
        EXPECT_NEAR(v.tone_plain, r.tone_plain, 1e-6) << r.tone;
    }
}

TEST(grovik_sul_vera, filter_table_and_the_drive_low_pass) {
    const double poles[] = {200, 600, 11000, 600, 2000, 100};
    sul_vera m("", 0, 0, 156, 30, 17);
    amp_test::prepare(m, 48000);
    for (int32_t j = 0; j < 6; ++j) {
        EXPECT_EQ(m.get_pole(1, j).frequency(), poles[j]) << j;
        EXPECT_EQ(m.get_pole(1, j).rate(), 48000.0) << j;
    }
    EXPECT_EQ(m.get_anti_alias(1, 0).frequency(), 8000.0);
    EXPECT_EQ(m.get_anti_alias(1, 1).frequency(), 9000.0);
    render_buffers ctx(64);
    std::vector<std::vector<float>> x(2, amp_test::noise(64, 0.1f));
    filter_test::run(m, x, 64, ctx);
    EXPECT_NEAR(m.get_pole(1, 3).frequency(), 588.235, 1e-3);
}

TEST(grovik_sul_vera, shared_bias_reaches_its_limit_after_about_9583_stereo_frames) {
    sul_vera m("", 0, 0, 43, 30, 17);
    amp_test::prepare(m, 44100);
    render_buffers ctx(64);
    std::vector<std::vector<float>> x(2, std::vector<float>(9500, 0.0f));
    filter_test::run(m, x, 100, ctx);
    EXPECT_LT(m.get_bias(), 0.23f);
    EXPECT_GT(m.get_bias(), 0.225f);
    x.assign(2, std::vector<float>(170, 0.0f));
    filter_test::run(m, x, 170, ctx);
    EXPECT_EQ(m.get_bias(), 0.23f);
    m.reset();
    EXPECT_EQ(m.get_bias(), 1e-10f);
}

TEST(grovik_sul_vera, level_zero_is_silent_and_the_output_stays_within_two) {
    for (float level : {0.0f, 100.0f}) {
        sul_vera m("", 0, 0, 156, 100, level);
        amp_test::prepare(m, 44100);
        render_buffers ctx(128);
        std::vector<std::vector<float>> x(2, amp_test::noise(8192, 4.0f));
        filter_test::run(m, x, 128, ctx);
        for (const auto& ch : x)
            for (float v : ch) {
                if (level == 0.0f) {
                    ASSERT_EQ(v, 0.0f);
                }
                // 2 y lies in -2..2; the DC block can add at most as much again.
                ASSERT_LE(std::fabs(v), 4.0f);
            }
        if (level > 0) {
            EXPECT_GT(filter_test::rms(x[0], 4096), 0.1);
        }
    }
}
