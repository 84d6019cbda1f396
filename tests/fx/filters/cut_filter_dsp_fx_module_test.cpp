#include "fx/filters/cut_filter_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

#include "filter_test_support.h"
#include "fx/core/test_modifiers.h"

using namespace dsp::sampler;
using dsp::modifier::line_modifier;
using fx_test::bytes;

namespace {
std::unique_ptr<cut_filter_dsp_fx_module> low_cut(int32_t slope = 0, float hz = 10) {
    return std::make_unique<low_cut_filter_dsp_fx_module>(" 1", 1, fx_open, slope, hz);
}
std::unique_ptr<cut_filter_dsp_fx_module> hi_cut(int32_t slope = 0, float hz = 20000) {
    return std::make_unique<hi_cut_filter_dsp_fx_module>(" 1", 1, fx_open, slope, hz);
}

// |H| of `sections` first-order sections y = b (x -+ x1) - a y1 at hz.
double section_response(cut_filter_dsp_fx_module::coefficients c, bool low, double hz, double rate, int sections) {
    const std::complex<double> zi = std::polar(1.0, -2 * std::numbers::pi * hz / rate);
    const std::complex<double> h = double(c.b) * (1.0 + (low ? -1.0 : 1.0) * zi) / (1.0 + double(c.a) * zi);
    return std::pow(std::abs(h), sections);
}
} // namespace

TEST(cut_filter_dsp_fx_module, coefficients_at_the_ends_of_the_range) {
    const auto low = cut_filter_dsp_fx_module::coefficients_of(0.0f, 44100, true);
    EXPECT_NEAR(low.b, 0.99929, 1e-5);
    EXPECT_NEAR(low.a, -0.99858, 1e-5);
    const auto hi = cut_filter_dsp_fx_module::coefficients_of(0.0f, 44100, false);
    EXPECT_NEAR(hi.b, 0.000712, 1e-6);
    EXPECT_FLOAT_EQ(hi.a, low.a);
    // Control 1: the arc tangent of 1.4248 is 0.959, so the corner sits near 10.7 kHz: the
    // hi cut passes half the power there.
    const auto top = cut_filter_dsp_fx_module::coefficients_of(1.0f, 44100, false);
    EXPECT_NEAR(top.b, 0.959 / 1.959, 1e-3);
    EXPECT_NEAR(section_response(top, false, 10730, 44100, 1), std::sqrt(0.5), 2e-3);
    // Outside 0..1 the nearest end.
    EXPECT_FLOAT_EQ(cut_filter_dsp_fx_module::coefficients_of(1.6f, 44100, false).b, top.b);
    EXPECT_FLOAT_EQ(cut_filter_dsp_fx_module::coefficients_of(-2.0f, 44100, true).b, low.b);
}

TEST(cut_filter_dsp_fx_module, parameters) {
    auto m = low_cut();
    m->set_parameter(0, 0.5f);
    EXPECT_EQ(m->get_frequency(), 10005.0f);
    EXPECT_NEAR(m->get_frequency_ramp().get_pending_target(), 0.7937f, 1e-4);
    m->set_parameter(1, 0.6f);
    EXPECT_EQ(m->get_slope(), 2);
    EXPECT_FLOAT_EQ(m->get_parameter(1), 2.0f / 3.0f);
    EXPECT_EQ(m->get_parameter(2), -1.0f);
    EXPECT_STREQ(m->get_parameter_name(1), "slope");
    EXPECT_TRUE(m->is_modulation_target(0));
    EXPECT_FALSE(m->is_modulation_target(1));
    EXPECT_EQ(m->get_modulation_target(0), 79);
    EXPECT_EQ(hi_cut()->get_modulation_target(0), 81);
    line_modifier::record dropped;
    m->add_modifier(1, std::make_unique<line_modifier>(dsp::modifier::status_constant, 0.0f, 0.0f, &dropped));
    EXPECT_EQ(dropped.destroyed, 1);
}

// The impulse response of each slope against the cascade of the section's difference equation.
TEST(cut_filter_dsp_fx_module, magnitude_response_matches_the_sections) {
    for (bool low : {true, false})
        for (int32_t slope = 0; slope < 4; ++slope) {
            const float hz = low ? 500.0f : 3000.0f;
            auto m = low ? low_cut(slope, hz) : hi_cut(slope, hz);
            m->set_channel_info(audio_channel_info(0));
            render_buffers ctx(1024);
            std::vector<std::vector<float>> h = {filter_test::impulse(1 << 14)};
            filter_test::run(*m, h, 1024, ctx);
            const auto c = cut_filter_dsp_fx_module::coefficients_of(cut_filter_dsp_fx_module::frequency_control(hz),
                                                                       44100, low);
            for (double probe : {20.0, 200.0, 1000.0, 5000.0, 15000.0}) {
                const double want = section_response(c, low, probe, 44100, slope + 1);
                EXPECT_NEAR(filter_test::measured_magnitude(h[0], probe, 44100), want, 1e-3 * want + 1e-5)
                    << (low ? "low" : "hi") << " slope " << slope << " at " << probe;
            }
        }
}

TEST(cut_filter_dsp_fx_module, a_slope_outside_the_table_passes_the_input) {
    fx_test::bytes chunk = fx_test::dfxm_bytes(7, 1001, 1, " 1", 0, {std::bit_cast<uint32_t>(500.0f), 5});
    auto m = cut_filter_dsp_fx_module::create_from_chunk(fx_test::chunk_of(chunk));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->get_slope(), 5);
    render_buffers ctx(64);
    std::vector<std::vector<float>> x(2, filter_test::sine(64, 100, 44100));
    filter_test::run(*m, x, 64, ctx);
    EXPECT_EQ(x[0], filter_test::sine(64, 100, 44100));
}

TEST(cut_filter_dsp_fx_module, a_modulation_curve_at_zero_equals_no_modulation) {
    auto plain = hi_cut(2, 2000);
    auto modulated = hi_cut(2, 2000);
    modulated->add_modifier(0, std::make_unique<line_modifier>(dsp::modifier::status_dynamic, 0.0f));
    render_buffers ctx(100);
    std::vector<std::vector<float>> a(2, filter_test::sine(400, 5000, 44100)), b = a;
    filter_test::run(*plain, a, 100, ctx);
    filter_test::run(*modulated, b, 100, ctx);
    EXPECT_EQ(a, b);
}

TEST(cut_filter_dsp_fx_module, non_finite_input_does_not_poison_the_sections) {
    auto m = low_cut(3, 200);
    render_buffers ctx(64);
    std::vector<std::vector<float>> x(2, filter_test::sine(64, 1000, 44100));
    x[0][5] = std::numeric_limits<float>::quiet_NaN();
    x[1][9] = -std::numeric_limits<float>::infinity();
    filter_test::run(*m, x, 64, ctx);
    for (const auto& ch : x)
        for (float v : ch) ASSERT_TRUE(std::isfinite(v));
}

TEST(cut_filter_dsp_fx_module, chunk_round_trip_keeps_the_type) {
    auto l = low_cut(3, 123);
    const bytes lb = filter_test::expect_round_trip(*l, 176);
    EXPECT_EQ(fx_test::word_at(lb, 12), 7u);
    EXPECT_EQ(filter_test::float_word(lb, 96), 123.0f);
    EXPECT_EQ(fx_test::word_at(lb, 100), 3u);
    auto h = hi_cut(1, 15000);
    const bytes hb = filter_test::expect_round_trip(*h, 176);
    EXPECT_EQ(fx_test::word_at(hb, 12), 8u);
    // A low cut ignores a hi cut's chunk.
    l->load_chunk(fx_test::chunk_of(hb));
    EXPECT_EQ(fx_test::saved(*l), lb);
}
