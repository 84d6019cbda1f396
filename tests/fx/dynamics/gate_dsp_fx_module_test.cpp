#include "fx/dynamics/gate_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "dynamics_test_support.h"

using namespace dsp::sampler;
using namespace dynamics_test;

namespace {

gate_settings with(float threshold, float attack, float hold, float release) {
    return gate_settings{threshold, 0, attack, hold, release};
}

} // namespace

TEST(gate, a_signal_that_never_falls_below_the_threshold_passes_after_the_attack) {
    gate_dsp_fx_module m("", 0, 0, with(-78, 1, 150, 100));
    samples x = sine(4000, 300, 44100, 0.5);
    for (float& v : x) v += v >= 0 ? 0.01f : -0.01f; // never below -78 dB
    const samples y = run_mono(m, x, 100);
    EXPECT_EQ(y[0], 0.0f);
    // 1 ms is 44 frames: from 0.001 by 1/ca per sample, about 7 time constants to full gain.
    std::size_t open = 0;
    while (open < y.size() && y[open] != x[open]) ++open;
    EXPECT_GT(open, 250u);
    EXPECT_LT(open, 350u);
    for (std::size_t i = open; i < y.size(); ++i) ASSERT_EQ(y[i], x[i]) << i;
}

TEST(gate, holds_for_exactly_the_hold_length_then_releases) {
    struct {
        float hold_ms, rate;
        uint32_t hold;
    } const cases[] = {{10, 44100, 441}, {0, 44100, 0}, {1000, 8000, 8000}, {2.5f, 48000, 120}};
    for (const auto& c : cases) {
        gate_dsp_fx_module m("", 0, 0, with(-20, 0.1f, c.hold_ms, 10));
        m.set_sample_rate(c.rate);
        const std::size_t last_loud = 999;
        samples x(last_loud + 1 + c.hold + 200, 0.001f); // quiet: below -20 dB, but not silent
        for (std::size_t i = 0; i <= last_loud; ++i) x[i] = 0.5f;
        const samples y = run_mono(m, x, 128);
        const float cr = std::exp(-1.0f / float(uint64_t(10 * c.rate * 0.001 + 0.5)));
        // Outputs after the last loud sample: gain 1 while the hold runs, then cr, cr^2, ...
        for (std::size_t k = 1; k <= c.hold + 1; ++k) ASSERT_EQ(y[last_loud + k], x[last_loud + k]) << k;
        float g = 1.0f;
        for (std::size_t k = c.hold + 2; last_loud + k < y.size(); ++k) {
            g *= cr;
            ASSERT_NEAR(y[last_loud + k] / x[last_loud + k], std::max(g, 1e-9f), 1e-5f * g) << k;
        }
    }
}

TEST(gate, opening_after_a_reset_and_below_one_frame_of_attack) {
    // The first loud sample is output with the gain from before it: 0 after a reset.
    gate_dsp_fx_module m("", 0, 0, with(-20, 2, 10, 100));
    const samples y = run_mono(m, samples(4, 0.5f));
    const float ca = std::exp(-1.0f / 88.0f);
    EXPECT_EQ(y[0], 0.0f);
    EXPECT_NEAR(y[1], 0.5f * 0.001f / ca, 1e-9f);
    // An attack shorter than a frame opens at once, with no division by zero.
    gate_dsp_fx_module fast("", 0, 0, with(-20, 0.1f, 10, 100));
    fast.set_sample_rate(4000);
    const samples z = run_mono(fast, samples(4, 0.5f));
    EXPECT_EQ(z, (samples{0.0f, 0.5f, 0.5f, 0.5f}));
    // Bypass and back: closed again.
    m.set_bypass(true);
    m.set_bypass(false);
    EXPECT_EQ(m.get_gain(0), 0.0f);
}

TEST(gate, parameters_and_meters) {
    gate_dsp_fx_module m("", 0, 0);
    EXPECT_NEAR(m.get_parameter(0), 58.0f / 78, 1e-6f);
    EXPECT_NEAR(m.get_parameter(1), 0.2f / 199.9f, 1e-6f);
    EXPECT_NEAR(m.get_parameter(2), 0.15f, 1e-6f);
    EXPECT_NEAR(m.get_parameter(3), 90.0f / 1990, 1e-6f);
    EXPECT_EQ(m.get_parameter(4), -1.0f);
    EXPECT_STREQ(m.get_parameter_name(2), "hold");
    EXPECT_STREQ(m.get_parameter_name(4), "");
    m.clear_changed();
    m.set_parameter(4, 1.0f);
    EXPECT_TRUE(m.is_changed());
    m.set_parameter(0, 0.0f);
    EXPECT_EQ(m.get_parameter(0), 0.0f);

    std::vector<samples> x{samples(1000, 0.5f), samples(1000, 0.25f)};
    run(m, x);
    // The last rising step may overshoot full gain by less than one attack step.
    EXPECT_EQ(m.get_max_level(), m.get_meter(gate_dsp_fx_module::output_bank, 0).get_maximum());
    EXPECT_GE(m.get_max_level(), 0.5f);
    EXPECT_LT(m.get_max_level(), 0.5f / std::exp(-1.0f / 13.0f));
    EXPECT_EQ(m.get_meter(gate_dsp_fx_module::input_bank, 1).get_maximum(), 0.25f);
    m.reset_max_levels();
    EXPECT_EQ(m.get_max_level(), 0.0f);
}

TEST(sc_gate, passes_the_audio_bit_identical_and_its_meters_only_fall) {
    sc_gate_dsp_fx_module m("", 0, 0);
    const auto v = m.get_values();
    EXPECT_EQ(v[1], 1.0f); // ratio and time clamp to their minimum
    EXPECT_EQ(v[2], 1.0f);
    std::vector<samples> x{noise(3000, 2.0), noise(3000, 0.001, 2), samples(3000, 0.0f)};
    x[0][5] = std::numeric_limits<float>::quiet_NaN();
    std::vector<samples> y = x;
    run(m, y, 300);
    for (std::size_t c = 0; c < x.size(); ++c)
        ASSERT_EQ(std::memcmp(x[c].data(), y[c].data(), x[c].size() * sizeof(float)), 0) << c;
    for (std::size_t c = 0; c < 9; ++c) EXPECT_EQ(m.get_meter(0, c).get_maximum(), 0.0f);
    EXPECT_EQ(m.get_parameter_count(), 0);
    EXPECT_EQ(m.get_parameter(0), -1.0f);
}
