// The Dunmar Preamp Overdrive: derived values and filter table.
#include <gtest/gtest.h>

#include "amp_test_support.h"

using namespace dsp::sampler;

namespace {
using dunmar = grovik_dunmar_dsp_fx_module;
}

TEST(grovik_dunmar, derived_values) {
    struct row {
        float drive, level;
        float dn, k, out_gain;
    };
    const row rows[] = {
        {3, 0, 0, 0.3f, 0},             // 70 % of the 200 Hz high-pass, 30 % of the 700 Hz one
        {600, 100, 1, 1, 0.5f},         // level 100: an output factor of 0.5
        {301.5f, 50, 0.5f, 0.93f, 0.25f},
        {700, 150, 1, 1, 0.5f},         // beyond the range: clamped
    };
    for (const row& r : rows) {
        const dunmar::derived v = dunmar::derive(r.drive, r.level);
        EXPECT_NEAR(v.dn, r.dn, 1e-6) << r.drive;
        EXPECT_NEAR(v.k, r.k, 1e-6) << r.drive;
        EXPECT_NEAR(v.out_gain, r.out_gain, 1e-6) << r.level;
    }
}

TEST(grovik_dunmar, filter_table) {
    struct pole {
        double f;
        bool oversampled;
    };
    const pole poles[] = {{200, false}, {700, false}, {1500, true}, {80, true}, {15000, false}};
    for (float rate : {48000.0f, 88200.0f}) {
        dunmar m("", 0, 0, 70, 25);
        m.set_sample_rate(rate);
        for (int32_t j = 0; j < 5; ++j) {
            EXPECT_EQ(m.get_pole(0, j).frequency(), poles[j].f) << j;
            EXPECT_EQ(m.get_pole(0, j).rate(), poles[j].oversampled ? m.get_oversampled_rate() : double(rate)) << j;
        }
        EXPECT_EQ(m.get_anti_alias(2, 0).frequency(), 10000.0);
        EXPECT_EQ(m.get_anti_alias(2, 1).frequency(), 12000.0);
        EXPECT_EQ(m.get_anti_alias(2, 2).frequency(), 10000.0);
        EXPECT_EQ(m.get_anti_alias(2, 3).q(), 0.75);
    }
}

TEST(grovik_dunmar, level_scales_the_output) {
    // The output is linear in the level: half the level, half the output.
    auto render = [](float level) {
        dunmar m("", 0, 0, 120, level);
        amp_test::prepare(m, 44100, 1);
        render_buffers ctx(128);
        std::vector<std::vector<float>> x = {filter_test::sine(4096, 330, 44100, 0.5f)};
        filter_test::run(m, x, 128, ctx);
        return x[0];
    };
    const auto full = render(100), half = render(50);
    for (std::size_t i = 0; i < full.size(); i += 97) EXPECT_NEAR(half[i], full[i] * 0.5f, 1e-6f) << i;
    EXPECT_GT(filter_test::rms(full, 2048), 0.05);
}
