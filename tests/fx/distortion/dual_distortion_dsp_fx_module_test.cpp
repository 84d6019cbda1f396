#include "fx/distortion/dual_distortion_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "distortion_test_support.h"

using namespace dsp::sampler;
using namespace distortion_test;

TEST(dual_distortion, parameters_follow_the_view_formulas) {
    struct row {
        int index;
        float x;
        float value;
        float processing_gain; // 0: not checked
    };
    const row rows[] = {
        {0, 0.0f, 20.0f, 0},    {0, 0.5f, 10010.0f, 0}, {0, 1.0f, 20000.0f, 0},
        {1, 0.75f, 12.0f, 0},   {2, 0.25f, -12.0f, 0},  {3, 1.0f, 12.0f, 0},
        {4, 0.5f, 0.0f, 0.5f},  {4, 0.625f, 6.0f, 1.0f},
    };
    for (const row& r : rows) {
        auto m = dual_distortion_dsp_fx_module::create_default();
        m->set_parameter(r.index, r.x);
        const float v = r.index == 0   ? m->get_breakpoint()
                        : r.index == 1 ? m->get_drive_a()
                        : r.index == 2 ? m->get_drive_b()
                        : r.index == 3 ? m->get_hi_tone()
                                       : m->get_output_gain();
        EXPECT_NEAR(v, r.value, 1e-3f) << r.index << " " << r.x;
        if (r.processing_gain != 0) {
            EXPECT_NEAR(m->get_processing_gain(), r.processing_gain, 1e-5f);
        }
        EXPECT_EQ(m->needs_update(), r.index != 4) << r.index;
    }
}

TEST(dual_distortion, a_small_signal_comes_out_flat_at_half_the_output_gain) {
    const double fs = 44100;
    for (float out_db : {0.0f, 6.0f}) {
        for (double hz : {100.0, 5000.0, 15000.0}) {
            dual_distortion_dsp_fx_module m(" 1", 1, fx_open, 5000.0f, 0.0f, 0.0f, 0.0f, out_db);
            const samples y = run_mono(m, sine(8820, hz, fs, 0.001));
            const double expected = 0.001 * 0.5 * std::exp2(out_db / 6.0);
            EXPECT_NEAR(amplitude_at(y, hz, fs, 4410), expected, 0.01 * expected) << out_db << " " << hz;
        }
    }
}

TEST(dual_distortion, drives_shape_their_own_band) {
    const double fs = 44100;
    // A loud low tone: drive A clips it, drive B gets only what the first-order split leaks.
    dual_distortion_dsp_fx_module a(" 1", 1, fx_open, 5000.0f, 24.0f, 0.0f, 0.0f, 0.0f);
    dual_distortion_dsp_fx_module b(" 1", 1, fx_open, 5000.0f, 0.0f, 24.0f, 0.0f, 0.0f);
    const samples ya = run_mono(a, sine(8820, 100, fs, 0.5));
    const samples yb = run_mono(b, sine(8820, 100, fs, 0.5));
    const double third_a = amplitude_at(ya, 300, fs, 4410) / amplitude_at(ya, 100, fs, 4410);
    const double third_b = amplitude_at(yb, 300, fs, 4410) / amplitude_at(yb, 100, fs, 4410);
    EXPECT_GT(third_a, 0.05);
    EXPECT_GT(third_a, 10 * third_b);
    // The hi tone lifts the top: +12 dB is x4 well above the shelf.
    dual_distortion_dsp_fx_module t(" 1", 1, fx_open, 5000.0f, 0.0f, 0.0f, 12.0f, 0.0f);
    const samples yt = run_mono(t, sine(8820, 18000, fs, 0.001));
    EXPECT_GT(amplitude_at(yt, 18000, fs, 4410), 0.001 * 0.5 * 2.5);
}

TEST(dual_distortion, start_values_round_trip_byte_identical_and_foreign_values_clamp) {
    auto m = dual_distortion_dsp_fx_module::create_default();
    EXPECT_EQ(m->get_breakpoint(), 5000.0f);
    EXPECT_EQ(m->get_drive_a(), 0.0f);
    EXPECT_EQ(m->get_output_gain(), 0.0f);
    m->set_parameter(1, 0.8f);
    m->set_parameter(0, 0.1f);
    const bytes first = saved(*m);
    EXPECT_EQ(factory_round_trip(*m), first);

    const bytes b = fx_test::dfxm_bytes(3, 1001, 2, " 1", 0,
                                        {0x7FC00000u, std::bit_cast<uint32_t>(99.0f), std::bit_cast<uint32_t>(-99.0f),
                                         std::bit_cast<uint32_t>(30.0f), 0xFF800000u});
    auto c = dual_distortion_dsp_fx_module::create_from_chunk(chunk_of(b));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->get_breakpoint(), 20.0f);
    EXPECT_EQ(c->get_drive_a(), 24.0f);
    EXPECT_EQ(c->get_drive_b(), -24.0f);
    EXPECT_EQ(c->get_hi_tone(), 12.0f);
    EXPECT_EQ(c->get_output_gain(), -24.0f);
}
