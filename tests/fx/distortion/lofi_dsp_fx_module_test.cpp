#include "fx/distortion/lofi_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "distortion_test_support.h"

using namespace dsp::sampler;
using namespace distortion_test;

namespace {
// Everything silent but what a test turns up.
lofi_dsp_fx_module::settings quiet() {
    lofi_dsp_fx_module::settings s;
    s.dust = -60;
    s.clicks = 0;
    s.noise = -120;
    return s;
}
} // namespace

TEST(lofi, parameters_follow_the_view_formulas) {
    struct row {
        int index;
        float x;
        float value;
    };
    const row rows[] = {
        {0, 0.5f, 0.0f},     {0, 1.0f, 24.0f},     {1, 0.0f, -60.0f}, {2, 0.125f, 12.5f}, {3, 0.0f, -120.0f},
        {3, 1.0f, -6.0f},    {4, 0.125f, 2509.0f}, {5, 0.0f, 10.0f},  {5, 1.0f, 20000.0f}, {6, 1.0f, 0.0f},
        {7, 0.375f, 3.0f},
    };
    for (const row& r : rows) {
        auto m = lofi_dsp_fx_module::create_default();
        run_mono(*m, samples(1, 0.0f)); // a block takes the start filters up
        m->set_parameter(r.index, r.x);
        const lofi_dsp_fx_module::settings s = m->get_settings();
        const float values[] = {s.output_gain, s.dust,     s.clicks,        s.noise,
                                s.low_pass,    s.hi_pass,  s.clicks_volume, float(s.model)};
        EXPECT_NEAR(values[r.index], r.value, 1e-3f) << r.index << " " << r.x;
        // The frequency setters raise the filter-update byte and set the processing copies.
        EXPECT_EQ(m->needs_filter_update(), r.index == 4 || r.index == 5) << r.index;
        if (r.index == 4) {
            EXPECT_EQ(m->get_low_pass_copy(), r.value);
        }
        if (r.index == 5) {
            EXPECT_EQ(m->get_hi_pass_copy(), r.value);
        }
        if (r.index == 0) {
            EXPECT_NEAR(m->get_output_linear(), std::exp2(r.value / 6.0f), 1e-5f);
        }
        // The view's setter of the same parameter lands on the same value.
        auto by_view = lofi_dsp_fx_module::create_default();
        switch (r.index) {
        case 0: by_view->set_output_gain_normalized(r.x); break;
        case 1: by_view->set_dust_normalized(r.x); break;
        case 2: by_view->set_clicks_normalized(r.x); break;
        case 3: by_view->set_noise_normalized(r.x); break;
        case 4: by_view->set_low_pass_normalized(r.x); break;
        case 5: by_view->set_hi_pass_normalized(r.x); break;
        case 6: by_view->set_clicks_volume_normalized(r.x); break;
        default: by_view->set_parameter(r.index, r.x); break;
        }
        EXPECT_EQ(by_view->get_parameter(r.index), m->get_parameter(r.index)) << r.index;
        EXPECT_EQ(by_view->get_output_linear(), m->get_output_linear()) << r.index;
    }
}

TEST(lofi, noise_at_minus_6_db_has_an_rms_of_one_half) {
    lofi_dsp_fx_module::settings s = quiet();
    s.noise = -6;
    lofi_dsp_fx_module m(" 1", 1, fx_open, s);
    std::vector<samples> c(2, samples(44100, 0.0f));
    run(m, c);
    for (const samples& x : c) EXPECT_NEAR(rms(x, 4410), 0.5, 0.025);
    // Two channels get their own noise.
    double same = 0;
    for (std::size_t i = 0; i < c[0].size(); ++i) same += double(c[0][i]) * c[1][i];
    EXPECT_LT(std::fabs(same / double(c[0].size())), 0.01);
}

TEST(lofi, the_crackle_repeats_once_a_revolution) {
    for (int32_t model : {0, 3, 6}) {
        lofi_dsp_fx_module::settings s = quiet();
        s.model = model;
        s.clicks = 100;
        lofi_dsp_fx_module m(" 1", 1, fx_open, s);
        const auto period = std::size_t(std::llround(m.revolution_frames()));
        EXPECT_EQ(period, std::size_t(std::llround(44100.0 * 60.0 / lofi_dsp_fx_module::rpm_of(model))));
        const samples y = run_mono(m, samples(3 * period, 0.0f));
        double energy = 0, difference = 0;
        for (std::size_t i = period; i < 2 * period; ++i) {
            energy += double(y[i]) * y[i];
            difference += std::fabs(double(y[i + period]) - y[i]) > 0.05 ? 1.0 : 0.0;
        }
        EXPECT_GT(energy, 0.1) << model;
        EXPECT_LT(difference, 10.0) << model; // the same clicks, give or take a frame
    }
}

TEST(lofi, silent_settings_pass_the_signal_and_volumes_at_the_bottom_are_off) {
    lofi_dsp_fx_module::settings s = quiet();
    s.clicks = 100;
    s.clicks_volume = -60;
    lofi_dsp_fx_module m(" 1", 1, fx_open, s);
    const samples x = sine(8820, 1000, 44100, 0.5);
    const samples y = run_mono(m, x);
    // The 10 Hz hi pass barely touches 1 kHz; the open low pass not at all.
    EXPECT_NEAR(amplitude_at(y, 1000, 44100, 4410), 0.5, 0.005);
    EXPECT_NEAR(rms(y, 4410), 0.5 / std::sqrt(2.0), 0.005);
}

TEST(lofi, low_pass_and_hi_pass_filter_the_output) {
    auto m = lofi_dsp_fx_module::create_default();
    m->set_parameter(1, 0.0f); // dust off
    m->set_low_pass_normalized((500.0f - 10.0f) / 19990.0f);
    const samples low = run_mono(*m, sine(8820, 8000, 44100, 0.5));
    EXPECT_LT(amplitude_at(low, 8000, 44100, 4410), 0.05);
    m->set_low_pass_normalized(1.0f);
    m->set_hi_pass_normalized((5000.0f - 10.0f) / 19990.0f);
    const samples high = run_mono(*m, sine(8820, 100, 44100, 0.5));
    EXPECT_LT(amplitude_at(high, 100, 44100, 4410), 0.02);
}

TEST(lofi, start_values_round_trip_byte_identical_and_foreign_values_clamp) {
    auto m = lofi_dsp_fx_module::create_default();
    const lofi_dsp_fx_module::settings s = m->get_settings();
    EXPECT_EQ(s.model, 0);
    EXPECT_EQ(s.mode, 1);
    EXPECT_EQ(s.bit_depth, 24.0f);
    EXPECT_EQ(s.dust, -18.0f);
    EXPECT_EQ(s.noise, -120.0f);
    EXPECT_EQ(s.low_pass, 20000.0f);
    EXPECT_EQ(s.hi_pass, 10.0f);
    m->set_parameter(7, 1.0f);
    m->set_parameter(2, 0.4f);
    const bytes first = saved(*m);
    EXPECT_EQ(factory_round_trip(*m), first);
    // The factory hands on the engine's audio pools (kept, never touched here).
    fx_load_context context;
    context.engine = reinterpret_cast<quendel::filez::audio_pools*>(&context);
    auto through = create_fx_module(chunk_of(first), context);
    ASSERT_NE(dynamic_cast<lofi_dsp_fx_module*>(through.get()), nullptr);
    EXPECT_EQ(dynamic_cast<lofi_dsp_fx_module&>(*through).get_audio_pools(), context.engine);

    const uint32_t nan = 0x7FC00000u;
    const bytes b = fx_test::dfxm_bytes(2, 1001, 2, " 1", 0,
                                        {99u, 5u, nan, std::bit_cast<uint32_t>(500.0f), nan, nan, nan, nan,
                                         std::bit_cast<uint32_t>(1e9f), std::bit_cast<uint32_t>(-5.0f), nan});
    auto c = lofi_dsp_fx_module::create_from_chunk(chunk_of(b));
    ASSERT_NE(c, nullptr);
    const lofi_dsp_fx_module::settings t = c->get_settings();
    EXPECT_EQ(t.model, 8);
    EXPECT_EQ(t.output_gain, -24.0f);
    EXPECT_EQ(t.clicks, 100.0f);
    EXPECT_EQ(t.bit_depth, 2.0f);
    EXPECT_EQ(t.noise, -120.0f);
    EXPECT_EQ(t.low_pass, 20000.0f);
    EXPECT_EQ(t.hi_pass, 10.0f);
    EXPECT_EQ(t.reserved, 0.0f);
    const samples y = run_mono(*c, sine(4410, 100, 44100));
    for (float v : y) ASSERT_TRUE(std::isfinite(v));
}
