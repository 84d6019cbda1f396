#include "fx/dynamics/limiter_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dynamics_test_support.h"

using namespace dsp::sampler;
using namespace dynamics_test;

namespace {

limiter_settings with(float threshold, float release, float output) {
    limiter_settings s;
    s.threshold_db = threshold;
    s.release_ms = release;
    s.output_gain_db = output;
    return s;
}

float peak(const samples& y) {
    float p = 0;
    for (float v : y) p = std::max(p, std::fabs(v));
    return p;
}

} // namespace

TEST(limiter, below_the_threshold_the_signal_is_only_delayed) {
    struct {
        float rate;
        uint32_t look_ahead;
    } const cases[] = {{44100, 44}, {48000, 48}, {96000, 96}, {800, 1}, {4000000, 1024}};
    for (const auto& c : cases) {
        limiter_dsp_fx_module m("", 0, 0, with(0, 120, 0));
        m.set_sample_rate(c.rate);
        const samples x = noise(5000, 0.9999);
        const samples y = run_mono(m, x, 200);
        EXPECT_EQ(m.get_look_ahead(), c.look_ahead);
        EXPECT_EQ(y, delayed(x, c.look_ahead)) << c.rate;
    }
}

TEST(limiter, a_single_peak_comes_out_at_the_ceiling) {
    struct {
        float rate, output_db;
        uint32_t look_ahead;
    } const cases[] = {{44100, -0.3f, 44}, {48000, 0, 48}, {96000, -12, 96}};
    for (const auto& c : cases) {
        limiter_dsp_fx_module m("", 0, 0, with(-6, 120, c.output_db));
        m.set_sample_rate(c.rate);
        samples x(1000, 0.0f);
        x[300] = 1.0f;
        const samples y = run_mono(m, x, 64);
        const float d = float(db_gain(c.output_db));
        for (std::size_t i = 0; i < y.size(); ++i) ASSERT_EQ(y[i], i == 300 + c.look_ahead ? d : 0.0f) << i;
    }
}

TEST(limiter, no_output_exceeds_the_ceiling) {
    const float t = float(db_gain(-10));
    samples square(20000, 0.0f);
    for (std::size_t i = 0; i < square.size(); ++i)
        if ((i / 700) % 3 == 0) square[i] = (i / 20) % 2 ? 4 * t : -4 * t;
    samples peaks = noise(20000, 0.5 * t, 9);
    for (std::size_t i = 37; i < peaks.size(); i += 211) peaks[i] = float(i % 7 + 1) * t * ((i % 2) ? 1 : -1);
    struct {
        const char* name;
        samples x;
        float rate_change; // 0: none; else the rate from the middle on
    } const cases[] = {
        {"noise 20 dB over", noise(20000, 10 * t, 3), 0},
        {"square bursts", square, 0},
        {"single peaks", peaks, 0},
        {"rate falls mid-stream", noise(20000, 6 * t, 5), 22050},
        {"rate rises mid-stream", peaks, 192000},
    };
    for (const auto& c : cases) {
        limiter_dsp_fx_module m("", 0, 0, with(-10, 50, -1));
        m.set_sample_rate(48000);
        const float d = float(db_gain(-1));
        samples first(c.x.begin(), c.x.begin() + 10000), second(c.x.begin() + 10000, c.x.end());
        first = run_mono(m, first, 100);
        if (c.rate_change > 0) m.set_sample_rate(c.rate_change);
        second = run_mono(m, second, 100);
        EXPECT_LE(peak(first), d) << c.name;
        EXPECT_LE(peak(second), d) << c.name;
        EXPECT_GT(peak(second), 0.5f * d) << c.name; // it limits, it does not mute
    }
}

TEST(limiter, a_sample_that_is_not_finite_does_not_mute_the_channel) {
    limiter_dsp_fx_module m("", 0, 0, with(-6, 50, 0));
    samples x = sine(4000, 500, 44100, 0.25);
    x[100] = std::numeric_limits<float>::infinity();
    x[200] = std::numeric_limits<float>::quiet_NaN();
    const samples y = run_mono(m, x);
    for (float v : y) ASSERT_TRUE(std::isfinite(v));
    EXPECT_NEAR(peak(samples(y.end() - 500, y.end())), 0.5f, 0.01f);
}

TEST(limiter, parameters_and_meters) {
    limiter_dsp_fx_module m("", 0, 0);
    EXPECT_NEAR(m.get_parameter(0), 38.0f / 42, 1e-6f);
    EXPECT_NEAR(m.get_parameter(1), 110.0f / 1990, 1e-6f);
    EXPECT_NEAR(m.get_parameter(2), 23.7f / 24, 1e-6f);
    EXPECT_EQ(m.get_parameter(3), -1.0f);
    EXPECT_STREQ(m.get_parameter_name(2), "output gain");
    m.clear_changed();
    m.set_parameter(3, 0.0f);
    EXPECT_TRUE(m.is_changed());
    EXPECT_NEAR(m.get_parameter(0), 38.0f / 42, 1e-6f);
    m.set_parameter(0, 0.5f);
    EXPECT_NEAR(m.get_parameter(0), 0.5f, 1e-6f);

    std::vector<samples> x{noise(2000, 0.3), noise(2000, 0.6, 4)};
    run(m, x);
    EXPECT_NEAR(m.get_max_level(), m.get_meter(limiter_dsp_fx_module::output_bank, 1).get_maximum(), 0.0f);
    EXPECT_GT(m.get_max_level(), 0.0f);
    m.reset_max_levels();
    EXPECT_EQ(m.get_max_level(), 0.0f);
}
