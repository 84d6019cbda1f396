#include "fx/surround/lfe_filter_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

#include "fx/core/test_modifiers.h"
#include "fx/filters/filter_test_support.h"

using namespace dsp::sampler;
using dsp::modifier::line_modifier;
using fx_test::bytes;

namespace {
constexpr int32_t k_stereo = 1;
constexpr int32_t k_51 = 17; // L C R Ls Rs LFE

std::unique_ptr<crossover_filter_dsp_fx_module> lfe(int32_t slope = 3, uint32_t mode = 1, float hz = 300,
                                                    float db = 0) {
    return std::make_unique<lfe_filter_dsp_fx_module>("lfe filter", 0, fx_open, slope, mode, hz, db);
}
std::unique_ptr<crossover_filter_dsp_fx_module> satellites(int32_t slope = 3, float hz = 120, float db = 0) {
    return std::make_unique<satellites_filter_dsp_fx_module>("satellites filter", 0, fx_open, slope, hz, db);
}

// |H| of n first-order sections y' = (x +- xp) b - y a at hz.
double analytic(crossover_filter_dsp_fx_module::coefficients c, bool low, double hz, double rate, int n) {
    const std::complex<double> zi = std::polar(1.0, -2 * std::numbers::pi * hz / rate);
    const std::complex<double> h = double(c.b) * (1.0 + (low ? 1.0 : -1.0) * zi) / (1.0 + double(c.a) * zi);
    return std::pow(std::abs(h), n);
}

std::vector<std::vector<float>> channels(std::size_t count, std::size_t n, float value) {
    return std::vector<std::vector<float>>(count, std::vector<float>(n, value));
}
} // namespace

TEST(crossover_filter_dsp_fx_module, coefficients_and_control_domain) {
    EXPECT_FLOAT_EQ(crossover_filter_dsp_fx_module::frequency_control(300), 1.0f);
    EXPECT_FLOAT_EQ(crossover_filter_dsp_fx_module::frequency_control(10), 0.0f);
    // A modulation curve pushing the control past 1 stays at 300 Hz.
    const auto top = crossover_filter_dsp_fx_module::coefficients_of(1.0f, 48000, true);
    EXPECT_EQ(crossover_filter_dsp_fx_module::coefficients_of(1.7f, 48000, true), top);
    EXPECT_EQ(crossover_filter_dsp_fx_module::coefficients_of(NAN, 48000, true),
              crossover_filter_dsp_fx_module::coefficients_of(0.0f, 48000, true));
    const double wa = 96000 * std::atan(std::numbers::pi * 300 / 48000);
    EXPECT_NEAR(top.a, (wa - 96000) / (wa + 96000), 1e-7);
    EXPECT_NEAR(top.b, wa / (wa + 96000), 1e-7);
    EXPECT_NEAR(crossover_filter_dsp_fx_module::coefficients_of(1.0f, 48000, false).b, 96000 / (wa + 96000), 1e-7);
}

TEST(crossover_filter_dsp_fx_module, parameters_and_slope_positions) {
    auto m = lfe();
    struct row {
        float value;
        int32_t slope;
        float read_back;
    };
    // Positions 6 and 7 give 10 and 12 sections.
    for (const row& r : {row{0.0f, 0, 0.0f}, row{3.0f / 7, 3, 3.0f / 7}, row{5.0f / 7, 5, 5.0f / 7},
                         row{6.0f / 7, 9, 6.0f / 7}, row{1.0f, 11, 1.0f}, row{2.0f, 11, 1.0f}}) {
        m->set_parameter(2, r.value);
        EXPECT_EQ(m->get_slope(), r.slope) << r.value;
        EXPECT_FLOAT_EQ(m->get_parameter(2), r.read_back) << r.value;
    }
    EXPECT_EQ(crossover_filter_dsp_fx_module::sections_of_slope(9), 10);
    EXPECT_EQ(crossover_filter_dsp_fx_module::sections_of_slope(11), 12);
    m->set_parameter(0, 0.5f);
    EXPECT_EQ(m->get_frequency(), 155.0f);
    EXPECT_NEAR(m->get_frequency_ramp().get_pending_target(), std::cbrt(0.5), 1e-6);
    m->set_parameter(1, 0.75f);
    EXPECT_FLOAT_EQ(m->get_volume_db(), 12.0f);
    EXPECT_FLOAT_EQ(m->get_gain_ramp().get_pending_target(), 4.0f);
    m->clear_changed();
    m->set_parameter(3, 0.5f);
    EXPECT_TRUE(m->is_changed());
    EXPECT_EQ(m->get_parameter(3), -1.0f);
    EXPECT_STREQ(m->get_parameter_short_name(1), "vol.");
    EXPECT_EQ(m->get_modulation_target(0), 82);
    EXPECT_EQ(satellites()->get_modulation_target(0), 80);
    EXPECT_EQ(m->get_modulation_target(1), 0);
    EXPECT_STREQ(satellites()->get_short_name(), "sat. filter");
}

// The impulse response of every section count at a table of frequencies against the analytic
// response of the sections.
TEST(crossover_filter_dsp_fx_module, magnitude_of_one_to_twelve_sections) {
    const double rate = 48000;
    for (bool low : {true, false})
        for (int32_t slope : {0, 1, 2, 3, 4, 5, 9, 11}) {
            auto m = low ? lfe(slope, 0, 120) : satellites(slope, 120);
            m->set_sample_rate(float(rate));
            m->set_channel_info(audio_channel_info(k_51));
            render_buffers ctx(1024);
            auto x = channels(6, 1 << 15, 0.0f);
            const int ch = low ? 5 : 0;
            x[ch][0] = 1.0f;
            filter_test::run(*m, x, 1024, ctx);
            const auto c = crossover_filter_dsp_fx_module::coefficients_of(
                crossover_filter_dsp_fx_module::frequency_control(120), rate, low);
            for (double hz : {20.0, 60.0, 120.0, 240.0, 1000.0}) {
                const double want = analytic(c, low, hz, rate, slope + 1);
                // Below -60 dB the float impulse response's rounding dominates the measurement.
                if (want < 1e-3) continue;
                EXPECT_NEAR(filter_test::measured_magnitude(x[ch], hz, rate) / want, 1.0, 1e-3)
                    << "low " << low << " slope " << slope << " at " << hz;
            }
        }
}

// Which channels each filter touches, by layout.
TEST(crossover_filter_dsp_fx_module, channels_by_layout) {
    render_buffers ctx(256);
    {
        // Stereo: no LFE, the LFE filter changes nothing; the satellites filter filters both.
        auto m = lfe(3, 1, 50);
        m->set_channel_info(audio_channel_info(k_stereo));
        auto x = channels(2, 256, 0.5f);
        filter_test::run(*m, x, 256, ctx);
        EXPECT_EQ(x, channels(2, 256, 0.5f));
        auto s = satellites(3, 120);
        s->set_channel_info(audio_channel_info(k_stereo));
        filter_test::run(*s, x, 256, ctx);
        EXPECT_LT(std::fabs(x[0][255]), 0.1f);
        EXPECT_EQ(x[0], x[1]);
    }
    {
        // 5.1 with downmix: the LFE becomes the low-passed sum of L, C, R, Ls, Rs.
        auto m = lfe(0, 1, 300);
        m->set_channel_info(audio_channel_info(k_51));
        auto x = channels(6, 4096, 0.0f);
        for (int c = 0; c < 5; ++c) std::fill(x[c].begin(), x[c].end(), 0.1f * float(c + 1));
        std::fill(x[5].begin(), x[5].end(), 9.0f);
        filter_test::run(*m, x, 512, ctx);
        EXPECT_NEAR(x[5].back(), 1.5f, 1e-4); // DC passes the low-pass
        EXPECT_FLOAT_EQ(x[0][100], 0.1f);     // the others untouched
        // Downmix off: the LFE's own content is filtered.
        auto n = lfe(0, 0, 300);
        n->set_channel_info(audio_channel_info(k_51));
        auto y = channels(6, 4096, 0.0f);
        std::fill(y[5].begin(), y[5].end(), 2.0f);
        filter_test::run(*n, y, 512, ctx);
        EXPECT_NEAR(y[5].back(), 2.0f, 1e-4);
        // The satellites filter leaves the LFE alone.
        auto s = satellites(0, 120);
        s->set_channel_info(audio_channel_info(k_51));
        filter_test::run(*s, y, 512, ctx);
        EXPECT_NEAR(y[5].back(), 2.0f, 1e-4);
    }
    {
        // 32 channels: every one is filtered, none past the state sets.
        auto s = satellites(0, 300);
        s->set_channel_info(audio_channel_info(60));
        auto x = channels(32, 4096, 1.0f);
        filter_test::run(*s, x, 512, ctx);
        for (int c = 0; c < 32; ++c) EXPECT_LT(std::fabs(x[c].back()), 1e-3f) << c;
    }
}

// Stored slopes the parameter cannot reach, and the gain at rest.
TEST(crossover_filter_dsp_fx_module, unreachable_slopes_and_unit_gain) {
    render_buffers ctx(256);
    for (int32_t slope : {6, 7, 8, 10, 12, -1}) {
        auto m = lfe(slope, 0, 300, 6);
        m->set_channel_info(audio_channel_info(k_51));
        auto x = channels(6, 256, 0.25f);
        filter_test::run(*m, x, 256, ctx);
        EXPECT_EQ(x, channels(6, 256, 0.25f)) << slope;
        EXPECT_EQ(m->get_parameter(2), 0.0f);
    }
    // A steady 0 dB multiplies by exactly 1: the filter with 1 section equals the bare section.
    auto m = satellites(0, 120, 0);
    m->set_sample_rate(48000);
    m->set_channel_info(audio_channel_info(0));
    auto x = std::vector<std::vector<float>>{filter_test::sine(512, 50, 48000)};
    const std::vector<float> in = x[0];
    filter_test::run(*m, x, 512, ctx);
    const auto c = crossover_filter_dsp_fx_module::coefficients_of(crossover_filter_dsp_fx_module::frequency_control(120),
                                                                   48000, false);
    float xp = 0, y = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const float v = (in[i] - xp) * c.b - y * c.a;
        xp = in[i];
        y = v;
        ASSERT_EQ(x[0][i], v) << i;
    }
}

TEST(crossover_filter_dsp_fx_module, ramps_and_modulation) {
    render_buffers ctx(512);
    auto m = lfe(0, 0, 300);
    m->set_sample_rate(48000);
    EXPECT_EQ(m->get_frequency_ramp().get_length(), 4800u);
    EXPECT_EQ(m->get_gain_ramp().get_length(), 4800u);
    m->set_channel_info(audio_channel_info(k_51));
    // A per-sample curve pushing u above 1 filters as at 300 Hz, never higher.
    auto ref = lfe(0, 0, 300);
    ref->set_sample_rate(48000);
    ref->set_channel_info(audio_channel_info(k_51));
    m->add_modifier(0, std::make_unique<line_modifier>(dsp::modifier::status_dynamic, 0.5f, 0.001f));
    auto x = channels(6, 2048, 0.0f);
    x[5] = filter_test::sine(2048, 1000, 48000);
    auto y = x;
    filter_test::run(*m, x, 512, ctx);
    filter_test::run(*ref, y, 512, ctx);
    EXPECT_EQ(x[5], y[5]);
    // A gain change glides over the ramp and lands on the target.
    auto g = lfe(0, 0, 300, 0);
    g->set_sample_rate(1000); // 100-frame ramps
    g->set_channel_info(audio_channel_info(k_51));
    g->set_parameter(1, 0.625f); // +6 dB
    auto d = channels(6, 400, 1.0f);
    filter_test::run(*g, d, 50, ctx);
    EXPECT_LT(d[5][20], 1.9f);
    EXPECT_NEAR(d[5][399], 2.0f, 1e-3);
}

TEST(crossover_filter_dsp_fx_module, reset_and_denormals) {
    render_buffers ctx(256);
    auto m = satellites(11, 300);
    m->set_channel_info(audio_channel_info(k_51));
    auto x = channels(6, 256, 0.0f);
    for (auto& c : x) c = filter_test::sine(256, 40, 44100, 1.0f);
    filter_test::run(*m, x, 256, ctx);
    m->reset();
    auto silence = channels(6, 256, 0.0f);
    filter_test::run(*m, silence, 256, ctx);
    EXPECT_EQ(silence, channels(6, 256, 0.0f));
    // A burst, then long silence: no state goes subnormal.
    auto l = lfe(11, 1, 10);
    l->set_channel_info(audio_channel_info(k_51));
    auto burst = channels(6, 256, 1.0f);
    filter_test::run(*l, burst, 256, ctx);
    for (int i = 0; i < 2000; ++i) {
        auto s = channels(6, 256, 0.0f);
        filter_test::run(*l, s, 256, ctx);
        filter_test::run(*m, s, 256, ctx);
    }
    for (const crossover_filter_dsp_fx_module* f : {l.get(), m.get()})
        for (uint32_t set = 0; set < crossover_filter_dsp_fx_module::state_sets; ++set)
            for (int s = 0; s < crossover_filter_dsp_fx_module::max_sections; ++s) {
                EXPECT_NE(std::fpclassify(f->get_state(set).out[s]), FP_SUBNORMAL);
                EXPECT_NE(std::fpclassify(f->get_state(set).in[s]), FP_SUBNORMAL);
            }
}

// A rate of 0, below 0 or not a number keeps the last valid rate and its coefficients (they
// made every sample not a number, for good); the satellites at +24 dB leave no subnormal
// sample in the silence after a burst, in blocks of any length.
TEST(crossover_filter_dsp_fx_module, invalid_rates_keep_the_last_and_tails_end_at_zero) {
    for (const float bad : {0.0f, -48000.0f, NAN, INFINITY}) {
        SCOPED_TRACE(bad);
        for (const bool low : {true, false}) {
            auto m = low ? lfe(11, 1, 120) : satellites(11, 120, 24);
            m->set_channel_info(audio_channel_info(k_51));
            m->set_sample_rate(48000.0f);
            auto reference = low ? lfe(11, 1, 120) : satellites(11, 120, 24);
            reference->set_channel_info(audio_channel_info(k_51));
            reference->set_sample_rate(48000.0f);
            m->set_sample_rate(bad);
            EXPECT_EQ(m->get_sample_rate(), 48000.0f);
            render_buffers ctx(4096);
            auto x = channels(6, 4096, 0.0f), y = channels(6, 4096, 0.0f);
            for (std::size_t c = 0; c < 6; ++c) x[c] = y[c] = filter_test::sine(4096, 90, 48000, 0.8f);
            filter_test::run(*m, x, 4096, ctx);
            filter_test::run(*reference, y, 4096, ctx);
            EXPECT_EQ(x, y);
            for (const auto& c : x)
                for (float v : c) ASSERT_TRUE(std::isfinite(v));
        }
        const auto c = crossover_filter_dsp_fx_module::coefficients_of(0.5f, double(bad), false);
        EXPECT_TRUE(std::isfinite(c.a) && std::isfinite(c.b));
    }
    for (const uint32_t block : {1u, 4096u}) {
        auto m = satellites(11, 300, 24);
        m->set_channel_info(audio_channel_info(k_51));
        render_buffers ctx(block);
        auto x = channels(6, 48000 * 3, 0.0f);
        for (auto& c : x) {
            const auto burst = filter_test::sine(2000, 40, 44100, 1.0f);
            std::copy(burst.begin(), burst.end(), c.begin());
        }
        filter_test::run(*m, x, block, ctx);
        for (const auto& c : x)
            for (float v : c) ASSERT_NE(std::fpclassify(v), FP_SUBNORMAL) << block;
        EXPECT_EQ(x[0].back(), 0.0f);
    }
}

TEST(crossover_filter_dsp_fx_module, chunks) {
    auto m = lfe(9, 1, 77, -3.5f);
    m->set_preset_url("presets/x.qwp");
    const bytes b = filter_test::expect_round_trip(*m, 176 + 13);
    EXPECT_EQ(fx_test::word_at(b, 100), 9u);
    EXPECT_EQ(fx_test::word_at(b, 108), 1u);
    EXPECT_EQ(filter_test::float_word(b, 96), 77.0f);
    EXPECT_EQ(filter_test::float_word(b, 104), -3.5f);
    const bytes s = filter_test::expect_round_trip(*satellites(), 176);
    EXPECT_EQ(fx_test::word_at(s, 108), 0u);
    EXPECT_EQ(fx_test::word_at(s, 12), 54u);
    std::array<uint8_t, 200> small{};
    EXPECT_FALSE(m->save_chunk(small.data(), 180));

    // A chunk with slope 7 loads as stored; frequency and volume are clamped.
    const bytes odd = fx_test::dfxm_bytes(53, 1001, 4, "x", 0, {std::bit_cast<uint32_t>(900.0f), 7u,
                                                                std::bit_cast<uint32_t>(40.0f), 0u});
    auto target = lfe();
    target->set_sample_rate(48000);
    target->load_chunk(fx_test::chunk_of(odd));
    EXPECT_EQ(target->get_slope(), 7);
    EXPECT_EQ(target->get_frequency(), 300.0f);
    EXPECT_EQ(target->get_volume_db(), 24.0f);
    EXPECT_EQ(target->get_mode(), 0u);
    EXPECT_EQ(target->get_parameter(2), 0.0f);
    EXPECT_EQ(target->get_frequency_ramp().get_frames_left(), 0u);
    EXPECT_EQ(target->get_gain_ramp().get_current(), 16.0f);
    EXPECT_EQ(target->get_frequency_ramp().get_length(), 4800u);
    EXPECT_STREQ(target->get_instance_name().c_str(), "lfe filter");

    // Newer versions and other types change nothing.
    auto keep = lfe(3, 1, 300);
    keep->load_chunk(fx_test::chunk_of(fx_test::dfxm_bytes(53, 1002, 4, "x", 0, {0, 0, 0, 0})));
    keep->load_chunk(fx_test::chunk_of(fx_test::dfxm_bytes(54, 1001, 4, "x", 0, {0, 0, 0, 0})));
    EXPECT_EQ(keep->get_slope(), 3);
    EXPECT_EQ(crossover_filter_dsp_fx_module::create_from_chunk(
                  fx_test::chunk_of(fx_test::dfxm_bytes(53, 1002, 4, "x", 0, {0, 0, 0, 0}))),
              nullptr);
}
