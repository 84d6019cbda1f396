#include "fx/dynamics/compressor_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "dynamics_test_support.h"
#include "fx/core/chunk_bytes.h"
#include "fx/dynamics/gain_table.h"

using namespace dsp::sampler;
using namespace dynamics_test;
using fx_test::bytes;
using fx_test::chunk_of;
using fx_test::saved;

namespace {

compressor_settings with(float threshold, float ratio, float look_ahead, float in_db = 0, float out_db = 0) {
    compressor_settings s;
    s.threshold_db = threshold;
    s.ratio = ratio;
    s.look_ahead_ms = look_ahead;
    s.input_gain_db = in_db;
    s.output_gain_db = out_db;
    return s;
}

} // namespace

TEST(compressor, without_reduction_the_output_is_the_gained_input_delayed) {
    struct {
        float threshold, ratio, look_ahead, rate;
        uint32_t delay;
    } const cases[] = {
        {-25, 1, 0, 44100, 1},     // no look-ahead still delays by one sample
        {0, 15, 5, 192000, 960},   // the longest look-ahead fits the ring
        {-48, 1, 2.5f, 44100, 110},
        {0, 3, 0.1f, 8000, 1},     // 0.8 frames rounds to 1
    };
    for (const auto& c : cases) {
        compressor_dsp_fx_module m("", 0, 0, with(c.threshold, c.ratio, c.look_ahead, 6, -3));
        m.set_sample_rate(c.rate);
        const samples x = sine(4000, 440, c.rate, 4.0); // loud: far above every threshold
        const samples y = run_mono(m, x, 128);
        EXPECT_EQ(m.get_delay(), c.delay);
        const float gi = float(db_gain(6)), go = float(db_gain(-3));
        for (std::size_t i = 0; i < x.size(); ++i) {
            const float want = i < c.delay ? 0.0f : (x[i - c.delay] * gi) * go;
            ASSERT_EQ(y[i], want) << c.rate << " " << i;
        }
        for (uint32_t k = 0; k <= compressor_dsp_fx_module::table_steps + 1; ++k)
            ASSERT_EQ(m.get_gain_table()[k], 1.0f);
    }
}

TEST(compressor, rebuild_takes_the_settings_and_rate) {
    compressor_dsp_fx_module m("", 0, 0, with(-20, 4, 1));
    m.set_sample_rate(48000);
    run_mono(m, samples(64, 0.0f));
    EXPECT_FLOAT_EQ(m.get_detector_coefficient(), float(std::exp(-200.0 / 48000)));
    EXPECT_NEAR(m.get_knee_cutoff(), 2.0f, 1e-6f); // default knee 100 %
    std::vector<float> want(compressor_dsp_fx_module::table_steps + 1);
    build_gain_table(want.data(), compressor_table_shape, -20, 4, 100, 48000);
    for (uint32_t k = 0; k <= compressor_dsp_fx_module::table_steps; ++k) ASSERT_EQ(m.get_gain_table()[k], want[k]);
    EXPECT_EQ(m.get_gain_table()[4097], m.get_gain_table()[4096]);
    // A knee change takes effect at the next block.
    m.set_parameter(6, 0.0f);
    run_mono(m, samples(64, 0.0f));
    EXPECT_NEAR(m.get_knee_cutoff(), 500.0f, 1e-3f);
}

TEST(compressor, settled_gain_reads_the_table_at_the_mean_square) {
    // A mean square of 1/16 or more reads the last entry; below, 16 entries per 1/1024.
    struct {
        samples x;
        double position;
    } const cases[] = {
        {sine(44100, 1000, 44100, 1.0), 4096},
        {sine(44100, 1000, 44100, 0.5), 4096},
        {samples(44100, 0.2f), 0.04 * 65536},
        {samples(44100, -0.1f), 0.01 * 65536},
    };
    for (const auto& c : cases) {
        compressor_dsp_fx_module m("", 0, 0, with(-30, 6, 0));
        const samples y = run_mono(m, c.x);
        const float* t = m.get_gain_table();
        const auto k = std::size_t(c.position);
        const double want = t[k] + (t[k + 1] - t[k]) * (c.position - double(k));
        for (std::size_t i = c.x.size() - 100; i < c.x.size(); ++i) {
            if (std::fabs(c.x[i - 1]) < 0.05f) continue;
            ASSERT_NEAR(y[i] / c.x[i - 1], want, 2e-4) << c.position << " " << i;
        }
        EXPECT_LT(want, 0.9);
    }
}

TEST(compressor, meters) {
    compressor_dsp_fx_module m("", 0, 0, with(-30, 6, 0, 0, 0));
    samples loud = sine(4410, 1000, 44100, 0.5);
    run_mono(m, loud);
    const auto& reduction = m.get_meter(compressor_dsp_fx_module::reduction_bank, 0);
    EXPECT_LT(reduction.get_value(), 1.0f);
    EXPECT_LT(reduction.get_minimum(), 1.0f);
    EXPECT_NEAR(m.get_meter(compressor_dsp_fx_module::input_bank, 0).get_maximum(), 0.5f, 1e-3f);
    // A silent block shows no reduction.
    run_mono(m, samples(256, 0.0f));
    EXPECT_EQ(reduction.get_value(), 1.0f);
    // The reset shows no reduction either and sets the range.
    m.reset();
    EXPECT_EQ(reduction.get_peak(), 1.0f);
    EXPECT_EQ(reduction.get_minimum(), 1.0f);
    EXPECT_EQ(reduction.get_ceiling(), 0.0f);
    EXPECT_EQ(m.get_meter(compressor_dsp_fx_module::output_bank, 8).get_floor(), -120.0f);
    EXPECT_EQ(m.get_meter(compressor_dsp_fx_module::input_bank, 0).get_maximum(), 0.0f);
}

TEST(compressor, output_gain_glides_over_a_tenth_of_a_second) {
    compressor_dsp_fx_module m("", 0, 0, with(0, 1, 0, 0, 0));
    m.set_sample_rate(48000);
    const uint32_t length = 4800;
    run_mono(m, samples(1000, 0.5f), 100);
    m.set_parameter(5, 1.0f); // +24 dB
    const samples y = run_mono(m, samples(6000, 0.5f), 100);
    const float from = 0.5f, to = 0.5f * float(db_gain(24));
    const float step = (to - from) / float(length);
    EXPECT_NEAR(y[0], from, 1e-6f);
    for (std::size_t i = 1; i < length; ++i) ASSERT_NEAR(y[i] - y[i - 1], step, step * 0.01f) << i;
    for (std::size_t i = length + 1; i < y.size(); ++i) ASSERT_EQ(y[i], to);
    EXPECT_EQ(m.get_output_ramp().get_length(), length);
}

TEST(compressor, parameters) {
    compressor_dsp_fx_module m("", 0, 0);
    const float defaults[] = {23.0f / 48, 2.0f / 14, 13.9f / 199.9f, 40.0f / 1990, 0.5f, 26.5f / 48, 1.0f, 0.5f};
    for (int32_t i = 0; i < 8; ++i) EXPECT_NEAR(m.get_parameter(i), defaults[i], 1e-6f) << i;
    EXPECT_STREQ(m.get_parameter_name(7), "look ahead");
    EXPECT_STREQ(m.get_parameter_name(8), "");
    for (int32_t i : {-1, 8, 100}) EXPECT_EQ(m.get_parameter(i), -1.0f);
    m.clear_changed();
    m.set_parameter(8, 0.3f);
    EXPECT_TRUE(m.is_changed());
    for (int32_t i = 0; i < 8; ++i) EXPECT_NEAR(m.get_parameter(i), defaults[i], 1e-6f) << i;
    m.set_parameter(1, 0.5f);
    EXPECT_NEAR(m.get_parameter(1), 0.5f, 1e-6f);
}

TEST(compressor, chunk_keeps_31_characters_of_the_name) {
    compressor_dsp_fx_module m(std::string(40, 'n'), 3, 2, with(-12.5f, 7.25f, 3.3f, 1.5f, -2));
    m.set_preset_url("vfs://comp");
    const bytes b = saved(m);
    ASSERT_EQ(b.size(), 176u + 10);
    EXPECT_EQ(fx_test::word_at(b, 24), 31u);
    auto back = compressor_dsp_fx_module::create_from_chunk(chunk_of(b));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->get_instance_name(), std::string(31, 'n'));
    EXPECT_EQ(back->get_preset_url(), "vfs://comp");
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(back->get_parameter(i), m.get_parameter(i)) << i;
}

TEST(compressor, a_sample_that_is_not_finite_passes_through_without_breaking_the_detector) {
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        compressor_dsp_fx_module m("", 0, 0, with(-20, 4, 0));
        samples x = sine(256, 500, 44100, 0.5);
        x[10] = bad;
        const samples y = run_mono(m, x);
        // Only the bad sample itself comes out bad; the detector starts again from silence.
        for (std::size_t i = 0; i < y.size(); ++i) EXPECT_EQ(std::isfinite(y[i]), i != 11) << i;
        EXPECT_EQ(m.get_mean_square(0), 0.0f);
        EXPECT_TRUE(std::isfinite(m.get_reduction(0)));
        const samples after = run_mono(m, sine(4410, 500, 44100, 0.5));
        for (float v : after) ASSERT_TRUE(std::isfinite(v));
        EXPECT_GT(m.get_mean_square(0), 0.1f);
    }
}
