#include "fx/dynamics/auto_compressor_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "dynamics_test_support.h"

using namespace dsp::sampler;
using namespace dynamics_test;

namespace {

// The four followers and the gain law in double precision, straight from their definition.
samples reference(const samples& x, double attack_amount, double sustain_amount, double gain, double fs) {
    auto c = [fs](double ms) { return std::exp(-1000.0 / (ms * fs)); };
    const std::array<double, 4> rise = {c(0.5), c(11.220184), c(1.0715193), c(1.0715193)};
    const std::array<double, 4> fall = {c(141.42136), c(141.42136), c(31.622776), c(251.18866)};
    std::array<double, 4> e{};
    samples y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double a = std::fabs(x[i]);
        for (int k = 0; k < 4; ++k) {
            const double coef = e[k] < a ? rise[k] : fall[k];
            e[k] = e[k] * coef + (1 - coef) * a;
        }
        y[i] = float((((e[3] - e[2]) * sustain_amount + (e[0] - e[1]) * attack_amount) * x[i] + x[i]) * gain);
    }
    return y;
}

// Bursts with silence between them: onsets and decays for both differences to act on.
samples bursts(std::size_t n, double rate) {
    samples x = sine(n, 220, rate, 0.8);
    for (std::size_t i = 0; i < n; ++i)
        if ((i / 4000) % 2 == 1) x[i] *= 0.05f;
    return x;
}

} // namespace

TEST(auto_compressor, amounts_from_the_setting_positions) {
    struct {
        float attack, release, attack_amount, sustain_amount;
    } const cases[] = {
        {10, 100, -3.6038f, -3.6382f}, // the insert menu's defaults
        {0.1f, 10, -4, -4},
        {200, 2000, 16, 64},
        {100.05f, 1005, 0, 0}, // the middle of both ranges
    };
    for (const auto& c : cases) {
        const auto_compressor_dsp_fx_module m("", 0, 0, c.attack, 0, c.release);
        EXPECT_NEAR(m.attack_amount(), c.attack_amount, 1e-3f) << c.attack;
        EXPECT_NEAR(m.sustain_amount(), c.sustain_amount, 1e-3f) << c.release;
    }
}

TEST(auto_compressor, follows_its_definition) {
    struct {
        float attack, gain_db, release, rate;
    } const cases[] = {{10, 0, 100, 44100}, {200, -6, 10, 48000}, {0.1f, 3, 2000, 96000}, {150, 0, 1500, 44100}};
    for (const auto& c : cases) {
        auto_compressor_dsp_fx_module m("", 0, 0, c.attack, c.gain_db, c.release);
        m.set_sample_rate(c.rate);
        const samples x = bursts(20000, c.rate);
        const samples y = run_mono(m, x, 333);
        const samples want = reference(x, m.attack_amount(), m.sustain_amount(), db_gain(c.gain_db), c.rate);
        for (std::size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(y[i], want[i], 5e-4 * (1 + std::fabs(want[i]))) << i;
    }
}

TEST(auto_compressor, plain_gain_in_the_middle_and_on_a_constant_level) {
    // Both settings in the middle: a plain gain.
    auto_compressor_dsp_fx_module middle("", 0, 0, 100.05f, -6, 1005);
    const samples x = bursts(10000, 44100);
    const samples y = run_mono(middle, x);
    for (std::size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(y[i], x[i] * 0.5f, 1e-5f) << i;
    // A constant level: all four followers meet, the output settles at input x gain.
    auto_compressor_dsp_fx_module strong("", 0, 0, 200, 6, 2000);
    const samples dc = run_mono(strong, samples(88200, 0.25f));
    EXPECT_NEAR(dc.back(), 0.5f, 1e-4f);
    const auto& e = strong.get_envelopes(0);
    for (float v : e) EXPECT_NEAR(v, 0.25f, 1e-4f);
}

TEST(auto_compressor, exposes_no_parameters) {
    auto_compressor_dsp_fx_module m("", 0, 0);
    EXPECT_EQ(m.get_parameter_count(), 0);
    for (int32_t i : {-1, 0, 1, 2, 3}) EXPECT_EQ(m.get_parameter(i), -1.0f);
    m.clear_changed();
    m.set_parameter(0, 1.0f);
    EXPECT_FALSE(m.is_changed());
    EXPECT_EQ(m.attack().get_ms(), 10.0f);
    EXPECT_STREQ(m.get_parameter_name(0), "");
}
