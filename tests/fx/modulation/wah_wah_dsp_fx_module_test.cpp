#include "fx/modulation/wah_wah_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

#include "fx/core/chunk_bytes.h"
#include "fx/distortion/distortion_test_support.h"
#include "fx/dynamics/dynamics_test_support.h"

using namespace dsp::sampler;
using settings = wah_wah_dsp_fx_module::settings;
using dynamics_test::samples;

namespace {

constexpr double k_rate = 44100.0;

// The coefficient the sweep gives a corner frequency, as the update equations take it.
float g_of(double hz) {
    const float g = float(2.0 * std::sin(std::numbers::pi * hz / (4.0 * k_rate)));
    return g > 0.95f ? 0.95f : g < 0.003f ? 0.003f : g;
}

// The response of one stage at hz, derived from its update: with s = (bp, lp) and input x,
//   bp' = (1 - g q) bp - g lp + g x,   lp' = g (1 - g q) bp + (1 - g^2) lp + g^2 x,
// that is s' = M s + b x; four updates with x held give s[n+1] = M^4 s[n] + (M^3 + M^2 + M + I) b x[n],
// and the output is lp of s[n+1], so H(z) = c (I - M^4 / z)^-1 B4 with c = (0, 1).
std::complex<double> stage_response(double g, double hz) {
    using mat = std::array<std::array<double, 2>, 2>;
    const double q = double(1.08f);
    const mat m = {{{1 - g * q, -g}, {g * (1 - g * q), 1 - g * g}}};
    auto mul = [](const mat& a, const mat& b) {
        mat r{};
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j];
        return r;
    };
    const mat m2 = mul(m, m), m3 = mul(m2, m), m4 = mul(m3, m);
    const std::array<double, 2> b = {g, g * g};
    std::array<double, 2> b4{};
    for (int i = 0; i < 2; ++i)
        b4[i] = (m3[i][0] + m2[i][0] + m[i][0] + (i == 0)) * b[0] + (m3[i][1] + m2[i][1] + m[i][1] + (i == 1)) * b[1];
    const std::complex<double> zi = std::polar(1.0, -2.0 * std::numbers::pi * hz / k_rate);
    // A = I - M4 z^-1; H = c A^-1 B4.
    const std::complex<double> a00 = 1.0 - m4[0][0] * zi, a01 = -m4[0][1] * zi;
    const std::complex<double> a10 = -m4[1][0] * zi, a11 = 1.0 - m4[1][1] * zi;
    const std::complex<double> det = a00 * a11 - a01 * a10;
    return (-a10 * b4[0] + a00 * b4[1]) / det;
}

double analytic_db(double g, double hz, double gain_db) {
    const double h = std::abs(stage_response(g, hz));
    return 40.0 * std::log10(h) + gain_db;
}

// The level of a sine at hz through the module, after a second of settling, in dB.
double measured_db(wah_wah_dsp_fx_module& m, double hz) {
    const std::size_t n = std::size_t(k_rate);
    samples x = dynamics_test::sine(2 * n, hz, k_rate, 0.5);
    dynamics_test::run_mono(m, x, 256).swap(x);
    return 20.0 * std::log10(distortion_test::amplitude_at(x, hz, k_rate, n) / 0.5);
}


TEST(wah_wah_effect, the_shape_bends_the_level_by_the_curve) {
    struct row {
        float level;
        float curve;
        double expected;
    };
    const row rows[] = {
        {0.5f, 0.0f, 0.5},
        {0.5f, -100.0f, std::pow(0.5, 10.0)},
        {0.5f, 100.0f, 1.0 - std::pow(0.5, 10.0)},
        {0.25f, -100.0f, std::pow(0.25, 10.0)},
        {0.25f, 100.0f, 1.0 - std::pow(0.75, 10.0)},
        {0.001f, 40.0f, 1.0 - std::pow(1.0 - double(0.001f), 4.6)},
        {0.3f, -50.0f, std::pow(double(0.3f), 5.5)},
        {1.5f, -100.0f, 1.0},  // the level is held to 0..1
        {-0.5f, 100.0f, 0.0},
        {1.0f, 40.0f, 1.0},
    };
    for (const row& r : rows)
        EXPECT_NEAR(wah_wah_dsp_fx_module::shape(r.level, r.curve), r.expected, 1e-12) << r.level << " " << r.curve;
}

// Where the sweep rests, the measured response is that of the two four-times-iterated stages
// at the corner the settings give, times the output gain.
TEST(wah_wah_effect, at_rest_the_response_matches_the_iterated_stages) {
    struct row {
        const char* what;
        settings s;
        double corner; // Hz
    };
    settings defaults;
    settings full = defaults;
    full.sensitivity = 100.0f;
    full.attack = 0.0f;
    settings downwards = full;
    downwards.low_range = 2000.0f;
    downwards.high_range = 200.0f;
    settings floor = defaults;
    floor.low_range = 10.0f;
    floor.high_range = 10.0f;
    settings louder = full;
    louder.high_range = 700.0f;
    louder.output_gain = -7.5f;
    const double rest = 200.0 + (1.0 - std::pow(1.0 - double(0.001f), 4.6)) * 1800.0;
    const row rows[] = {
        {"defaults, resting at the level floor", defaults, rest},
        {"attack 0, sensitivity 100: at the high range", full, 2000.0},
        {"a high range below the low range", downwards, 200.0},
        {"a corner below the coefficient floor", floor, 10.0},
        {"output gain", louder, 700.0},
    };
    EXPECT_NEAR(rest, 208.26, 0.01);
    for (const row& r : rows) {
        wah_wah_dsp_fx_module m("", 0, 0, r.s);
        m.set_sample_rate(float(k_rate));
        const double g = g_of(r.corner);
        // The corner the coefficient stands for (the floor holds low ones higher).
        const double held = std::asin(g / 2.0) * 4.0 * k_rate / std::numbers::pi;
        double previous = 0.0;
        for (double hz : {50.0, 100.0, 200.0, 400.0, 800.0, 1600.0, 3200.0, 6400.0}) {
            const double want = analytic_db(g, hz, 20.0 * std::log10(std::exp2(double(r.s.output_gain) / 6.0)));
            EXPECT_NEAR(measured_db(m, hz), want, 0.05) << r.what << " at " << hz;
            // Well above the corner, each octave costs about 24 dB.
            if (hz / 2.0 >= 4.0 * held) {
                EXPECT_NEAR(previous - want, 24.0, 1.5) << r.what << " at " << hz;
            }
            previous = want;
        }
    }
    // The floor of 0.003 holds every corner below about 84 Hz at 84 Hz.
    EXPECT_NEAR(std::asin(0.0015) * 4.0 * k_rate / std::numbers::pi, 84.2, 0.1);
    EXPECT_EQ(g_of(10.0), 0.003f);
}

TEST(wah_wah_effect, the_level_glides_multiplicatively_and_jumps_with_times_of_no_frames) {
    struct row {
        const char* what;
        float start; // sensitivity at construction
        float target;
        float attack, release;
        float expected; // the level after one block of 256 frames
    };
    // 10 ms at 44100 Hz: 441 frames.
    float up = 0.001f;
    const float factor = float(1.0 / std::exp(-1.0 / 441.0));
    for (int i = 0; i < 256; ++i) up *= factor;
    float down = 0.8f;
    const float fall = std::exp(-1.0f / 441.0f);
    for (int i = 0; i < 256; ++i) down *= fall;
    const row rows[] = {
        {"rises from the floor when the module started at 0", 0.0f, 50.0f, 10.0f, 10.0f, up},
        {"falls by the release factor", 80.0f, 0.0f, 10.0f, 10.0f, down},
        {"attack 0 jumps to the target", 0.0f, 60.0f, 0.0f, 10.0f, 0.6f},
        {"release 0 jumps down to the floor", 80.0f, 0.0f, 10.0f, 0.0f, 0.001f},
        {"release 0 jumps down to the target", 80.0f, 30.0f, 10.0f, 0.0f, 0.3f},
        {"no overshoot past the target", 29.0f, 30.0f, 10.0f, 10.0f, 0.3f},
    };
    for (const row& r : rows) {
        wah_wah_dsp_fx_module m("", 0, 0, settings{0, 0, r.start, r.attack, r.release, 40.0f, 0.0f, 200.0f, 2000.0f});
        EXPECT_EQ(m.get_level(), std::max(r.start * 0.01f, 0.001f)) << r.what;
        m.sensitivity().set(r.target);
        samples x = dynamics_test::noise(256, 0.5);
        dynamics_test::run_mono(m, x, 256);
        EXPECT_FLOAT_EQ(m.get_level(), r.expected) << r.what;
        // And it settles at the target (or the floor) without ever leaving 0.001..1.
        samples y = dynamics_test::noise(44100, 0.5);
        y = dynamics_test::run_mono(m, y, 512);
        EXPECT_NEAR(m.get_level(), std::max(r.target * 0.01f, 0.001f), 1e-6f) << r.what;
        for (float v : y) ASSERT_TRUE(std::isfinite(v)) << r.what;
    }
}

TEST(wah_wah_effect, reset_clears_the_filters_but_not_the_level) {
    auto m = wah_wah_dsp_fx_module::create_default();
    m->sensitivity().set(70.0f);
    samples x = dynamics_test::noise(3000, 0.9);
    x = dynamics_test::run_mono(*m, x, 300);
    const float level = m->get_level();
    EXPECT_GT(level, 0.001f);
    m->reset();
    EXPECT_EQ(m->get_level(), level);
    // Cleared states: silence in gives silence out; without the reset the filter would ring.
    m->sensitivity().set(level * 100.0f);
    samples zeros = dynamics_test::run_mono(*m, samples(64, 0.0f), 64);
    for (float v : zeros) EXPECT_EQ(v, 0.0f);
}

TEST(wah_wah_effect, channels_past_thirteen_pass_unchanged_and_the_others_share_one_sweep) {
    wah_wah_dsp_fx_module m("", 0, 0, settings{0, 0, 90.0f, 20.0f, 20.0f, 0.0f, 3.0f, 300.0f, 3000.0f});
    std::vector<samples> x(15, dynamics_test::noise(2000, 0.7, 3));
    const samples input = x[0];
    dynamics_test::run(m, x, 250);
    for (std::size_t c = 1; c < 13; ++c) EXPECT_EQ(x[c], x[0]) << c;
    EXPECT_NE(x[0], input);
    EXPECT_EQ(x[13], input);
    EXPECT_EQ(x[14], input);

    // Without channels the level still glides, and nothing is written.
    wah_wah_dsp_fx_module none("", 0, 0, settings{0, 0, 90.0f, 0.0f, 20.0f, 0.0f, 3.0f, 300.0f, 3000.0f});
    none.set_channel_info(audio_channel_info(0, 0));
    render_buffers ctx(64);
    samples y(64, 0.5f);
    float* p[1] = {y.data()};
    none.process_replacing(p, 64, ctx);
    EXPECT_EQ(none.get_level(), 0.9f);
    EXPECT_EQ(y, samples(64, 0.5f));
}

TEST(wah_wah_effect, parameters_map_to_their_units) {
    struct row {
        int32_t index;
        float value;
        float read;
    };
    const row rows[] = {
        {0, 0.12345f, 0.123f}, {1, 0.5f, 0.5f}, {2, 0.0014f, 0.001f}, {3, 0.75f, 0.75f}, {3, 0.5f, 0.5f},
        {4, 0.75f, 0.75f},     {5, 0.0f, 0.0f}, {6, 1.0f, 1.0f},      {7, 0.99f, 0.0f}, {7, 1.0f, 1.0f},
    };
    for (const row& r : rows) {
        auto m = wah_wah_dsp_fx_module::create_default();
        m->clear_changed();
        m->set_parameter(r.index, r.value);
        EXPECT_TRUE(m->is_changed());
        EXPECT_NEAR(m->get_parameter(r.index), r.read, 1e-6f) << r.index << " " << r.value;
    }
    auto m = wah_wah_dsp_fx_module::create_default();
    m->set_parameter(1, 0.5f);
    EXPECT_EQ(m->attack().get_ms(), 500.0f);
    EXPECT_EQ(m->attack().get_frames(), 22050u);
    m->set_sample_rate(48000.0f);
    EXPECT_EQ(m->attack().get_frames(), 24000u);
    EXPECT_EQ(m->release().get_frames(), 6720u); // 140 ms
    m->set_parameter(3, 0.75f);
    EXPECT_FLOAT_EQ(m->curve().get(), 50.0f);
    m->set_parameter(4, 0.75f);
    EXPECT_FLOAT_EQ(m->output_gain().get_db(), 12.0f);
    EXPECT_FLOAT_EQ(m->output_gain().get_gain(), 4.0f);
    m->set_parameter(5, 0.0f);
    EXPECT_EQ(m->low_range().get(), 10.0f);
    // A loaded preset keeps this module's rate for its times.
    auto preset = wah_wah_dsp_fx_module::create_default();
    preset->attack().set(100.0f);
    m->load_chunk(fx_test::chunk_of(fx_test::saved(*preset)));
    EXPECT_EQ(m->attack().get_frames(), 4800u);
    // A stored mode is kept as given.
    wah_wah_dsp_fx_module odd("", 0, 0, settings{9, 4});
    EXPECT_EQ(odd.get_parameter(7), 9.0f);
    EXPECT_EQ(odd.get_reserved(), 4);
}

} // namespace
