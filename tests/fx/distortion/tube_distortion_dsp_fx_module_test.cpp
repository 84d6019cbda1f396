#include "fx/distortion/tube_distortion_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "distortion_test_support.h"

using namespace dsp::sampler;
using namespace distortion_test;

TEST(tube_distortion, parameters_follow_the_view_formulas) {
    struct row {
        int index;
        float x;
        float value;
    };
    const row rows[] = {
        {0, 0.5f, 30.0f},   {0, 1.5f, 60.0f},     {1, 0.0f, 20.0f},  {1, 0.5f, 260.0f}, {1, 1.0f, 500.0f},
        {2, 0.0f, 1000.0f}, {2, 0.25f, 5750.0f},  {3, 0.0f, -60.0f}, {3, 0.5f, -30.0f}, {4, 0.5f, 1.0f},
        {4, 1.0f, 2.0f},
    };
    for (const row& r : rows) {
        tube_distortion_dsp_fx_module m(" 1", 1);
        m.set_parameter(r.index, r.x);
        const float v = r.index == 0   ? m.get_drive()
                        : r.index == 1 ? m.get_low_cut()
                        : r.index == 2 ? m.get_high_damp()
                        : r.index == 3 ? m.get_output_gain()
                                       : float(m.get_shape());
        EXPECT_NEAR(v, r.value, 1e-3f) << r.index << " " << r.x;
    }
    tube_distortion_dsp_fx_module m(" 1", 1);
    m.set_drive_normalized(0.25f);
    EXPECT_FLOAT_EQ(m.get_drive(), 15.0f);
    EXPECT_FLOAT_EQ(m.get_drive_position(), 0.25f);
    EXPECT_EQ(m.get_modulation_target(0), 83);
    EXPECT_EQ(m.get_modulation_target(1), 0);
}

TEST(tube_distortion, the_symmetric_shape_makes_odd_harmonics_only) {
    const double fs = 44100, f = 441; // 100 frames a period, measured over 220 whole periods
    struct row {
        int32_t shape;
        bool even;
    };
    for (const row r : {row{0, false}, row{1, true}, row{2, true}}) {
        tube_distortion_dsp_fx_module m(" 1", 1, fx_open, r.shape, 20.0f, 20.0f, 20000.0f, 0.0f);
        const samples y = run_mono(m, sine(44100, f, fs, 0.5));
        const double h1 = amplitude_at(y, f, fs, 22100);
        const double h2 = amplitude_at(y, 2 * f, fs, 22100);
        const double h3 = amplitude_at(y, 3 * f, fs, 22100);
        EXPECT_GT(h3, 0.05 * h1) << r.shape;
        if (r.even) {
            EXPECT_GT(h2, 0.005 * h1) << r.shape;
        }
        else EXPECT_LT(h2, 1e-4 * h1) << r.shape;
    }
}

TEST(tube_distortion, full_drive_stays_finite_and_bounded) {
    for (int32_t shape : {0, 1, 2}) {
        tube_distortion_dsp_fx_module m(" 1", 1, fx_open, shape, 60.0f, 20.0f, 20000.0f, 0.0f);
        samples x = sine(4000, 100, 44100, 1.0);
        x[10] = 1e30f;
        x[11] = -1e30f;
        const samples y = run_mono(m, x);
        for (float v : y) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 2.0f) << shape;
    }
}

TEST(tube_distortion, start_values_round_trip_byte_identical_and_foreign_values_clamp) {
    auto m = tube_distortion_dsp_fx_module::create_default();
    EXPECT_EQ(m->get_shape(), 0);
    EXPECT_EQ(m->get_drive(), 10.0f);
    EXPECT_EQ(m->get_low_cut(), 50.0f);
    EXPECT_EQ(m->get_high_damp(), 20000.0f);
    EXPECT_EQ(m->get_output_gain(), 0.0f);
    m->set_parameter(4, 1.0f);
    m->set_instance_name(" a name that is longer than thirty-one characters but kept to 63");
    const bytes first = saved(*m);
    EXPECT_EQ(factory_round_trip(*m), first);

    const bytes b = fx_test::dfxm_bytes(22, 1001, 2, " 1", 0,
                                        {uint32_t(-7), 0x7FC00000u, std::bit_cast<uint32_t>(9000.0f),
                                         std::bit_cast<uint32_t>(5.0f), std::bit_cast<uint32_t>(-100.0f)});
    auto c = tube_distortion_dsp_fx_module::create_from_chunk(chunk_of(b));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->get_shape(), 0);
    EXPECT_EQ(c->get_drive(), 0.0f);
    EXPECT_EQ(c->get_low_cut(), 500.0f);
    EXPECT_EQ(c->get_high_damp(), 1000.0f);
    EXPECT_EQ(c->get_output_gain(), -60.0f);
}
