// The filter delay: its band limits, start values and repeats shaped by the band filter.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

#include "delay_test_support.h"
#include "fx/delay/filter_delay_dsp_fx_module.h"
#include "fx/distortion/distortion_test_support.h"

using namespace dsp::sampler;
using namespace delay_test;

namespace {
std::unique_ptr<filter_delay_dsp_fx_module> make(float low, float hi, float feedback) {
    std::array<int32_t, delay_dsp_fx_module::integer_count> ints{};
    std::array<float, filter_delay_dsp_fx_module::real_count> reals{100, feedback, -100, 100, 100, feedback, 100, 100, low, hi};
    return std::make_unique<filter_delay_dsp_fx_module>("", 0, 0, ints, reals, nullptr);
}
} // namespace

TEST(filter_delay_effect, low_and_hi_cut_stop_at_each_other) {
    auto m = make(200, 5000, 0);
    EXPECT_STREQ(m->get_name(), "filter delay");
    EXPECT_STREQ(m->get_short_name(), "f. delay");
    EXPECT_EQ(m->get_modulation_target(0), 125);
    EXPECT_EQ(m->get_modulation_target(7), 132);
    m->set_parameter(12, 1.0f);
    EXPECT_FLOAT_EQ(m->get_low_cut(), 5000.0f);
    m->set_hi_cut(0.0f);
    EXPECT_FLOAT_EQ(m->get_hi_cut(), 5000.0f);
    m->set_low_cut(0.5f);
    EXPECT_FLOAT_EQ(m->get_low_cut(), 5000.0f);
    m->set_low_cut(0.0f);
    m->set_parameter(13, 0.25f);
    EXPECT_FLOAT_EQ(m->get_hi_cut(), 5007.5f);
    EXPECT_FLOAT_EQ(m->get_parameter(13), 0.25f);
    EXPECT_STREQ(m->get_parameter_name(12), "low cut");
    // A stored low cut above the hi cut comes in lowered to it.
    EXPECT_FLOAT_EQ(make(9000, 300, 0)->get_low_cut(), 300.0f);

    auto d = filter_delay_dsp_fx_module::create_default(true, nullptr);
    EXPECT_FLOAT_EQ(d->get_low_cut(), 10.0f);
    EXPECT_FLOAT_EQ(d->get_hi_cut(), 20000.0f);
    EXPECT_FLOAT_EQ(d->get_time(1), 250.0f);
    EXPECT_EQ(d->get_note(1), 18);
}

TEST(filter_delay_effect, repeats_follow_the_band_filters_magnitude_and_are_filtered_again) {
    const float rate = 48000;
    for (double hz : {60.0, 480.0, 2400.0, 12000.0}) {
        // First repeat only: one pass through the band filter.
        auto m = make(300, 3000, 0);
        prepare(*m, rate, 1);
        std::vector<samples> x(2, dynamics_test::sine(48000, hz, rate));
        run(*m, x, 256);
        const double expect = std::abs(m->band_response(hz));
        const double got = distortion_test::amplitude_at(x[0], hz, rate, 24000);
        EXPECT_NEAR(got, expect, 0.01 * expect + 1e-4) << hz;

        // With feedback every repeat passes the filter once more: in phase with the 100 ms
        // line, the repeats add up to H / (1 - 0.5 H).
        auto f = make(300, 3000, 50);
        prepare(*f, rate, 1);
        std::vector<samples> y(2, dynamics_test::sine(96000, hz, rate));
        run(*f, y, 256);
        const std::complex<double> h = f->band_response(hz);
        const double sum = std::abs(h / (1.0 - 0.5 * h));
        EXPECT_NEAR(distortion_test::amplitude_at(y[0], hz, rate, 72000), sum, 0.01 * sum + 1e-4) << hz;
    }
}
