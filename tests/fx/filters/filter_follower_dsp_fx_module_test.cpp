#include "fx/filters/filter_follower_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "filter_test_support.h"
#include "fx/filters/filter_dsp_fx_module.h"

using namespace dsp::sampler;
namespace svf = dsp::oversampled_svf;
using fx_test::bytes;

namespace {
std::unique_ptr<filter_follower_dsp_fx_module> follower(float intensity = 90, float output_db = 0, float hz = 6600,
                                                        int32_t slope = 1) {
    return std::make_unique<filter_follower_dsp_fx_module>(" 1", 1, fx_open, slope, hz, 90, 0, intensity, 18, 22,
                                                           output_db);
}
} // namespace

TEST(filter_follower_dsp_fx_module, times_follow_the_sample_rate) {
    auto m = follower();
    m->set_sample_rate(48000);
    m->set_parameter(4, 0.0f);
    m->set_parameter(5, 1.0f);
    EXPECT_EQ(m->get_attack().get_ms(), 1.0f);
    EXPECT_EQ(m->get_attack().get_frames(), 48u);
    EXPECT_EQ(m->get_release().get_frames(), 24000u);
    m->set_sample_rate(96000);
    EXPECT_EQ(m->get_attack().get_frames(), 96u);
    EXPECT_EQ(m->get_release().get_frames(), 48000u);
}

TEST(filter_follower_dsp_fx_module, parameters) {
    auto m = follower();
    EXPECT_EQ(m->get_parameter(6), 0.5f);
    m->set_parameter(7, 0.3f);
    EXPECT_EQ(m->get_slope(), 1);
    EXPECT_EQ(m->get_parameter(7), 0.5f);
    EXPECT_EQ(m->get_parameter(8), -1.0f);
    m->set_parameter(3, 0.25f);
    EXPECT_FLOAT_EQ(m->get_parameter(3), 0.25f);
    m->set_parameter(6, 0.75f);
    EXPECT_FLOAT_EQ(m->get_output_gain().get_db(), 12.0f);
    EXPECT_STREQ(m->get_parameter_name(2), "filter mode");
    EXPECT_STREQ(m->get_parameter_short_name(6), "out gain");
    EXPECT_EQ(m->get_modulation_target(0), 45);
    EXPECT_EQ(m->get_modulation_target(1), 46);
}

TEST(filter_follower_dsp_fx_module, a_step_raises_the_fast_stage_then_the_slow_one) {
    auto m = follower();
    m->set_channel_info(audio_channel_info(0));
    render_buffers ctx(100);
    std::vector<std::vector<float>> x = {std::vector<float>(100, 1.0f)};
    filter_test::run(*m, x, 100, ctx);
    const auto& st = m->get_follower(0);
    const double g = std::exp(333.3333 / 44100.0);
    const double a = std::exp(1.0 / double(m->get_attack().get_frames()));
    // Reset leaves both stages at 0: the first sample lifts them to the floor of 0.001.
    EXPECT_NEAR(st.fast, 0.001 * std::pow(g, 99), 1e-5 * st.fast); // 99 single-precision products
    EXPECT_NEAR(st.slow, 0.001 * std::pow(a, 99), 1e-5 * st.slow);
    EXPECT_NEAR(st.sum, 9.0 + 99.0, 1e-3); // the first sample rises: three times its magnitude
}

TEST(filter_follower_dsp_fx_module, after_silence_the_cutoff_settles_at_its_floor) {
    auto m = follower(90, 0, 6600);
    m->set_channel_info(audio_channel_info(0));
    render_buffers ctx(512);
    std::vector<std::vector<float>> loud = {filter_test::sine(4096, 440, 44100, 0.9f)};
    filter_test::run(*m, loud, 512, ctx);
    std::vector<std::vector<float>> silence = {std::vector<float>(44100, 0.0f)};
    filter_test::run(*m, silence, 512, ctx);
    const auto& st = m->get_follower(0);
    EXPECT_NEAR(st.sum, 0.0, 1e-9);
    EXPECT_EQ(st.fast, 0.001f);
    EXPECT_EQ(st.slow, 0.001f);
    const double p = std::pow(double(svf_dsp_fx_module::frequency_control(6600)), 4);
    const double cutoff = 100 + 19900 * p * (1 - 0.9 + 0.9 * 0.002);
    const float* f = ctx[render_buffers::effect_curves].get(3);
    EXPECT_NEAR(f[0], svf::coefficient_of_cutoff(cutoff, 4 * 44100.0), 1e-6);
}

// Without intensity it is the x filter; the output gain scales what comes out.
TEST(filter_follower_dsp_fx_module, without_intensity_it_is_the_x_filter_and_applies_its_output_gain) {
    auto plain = std::make_unique<filter_dsp_fx_module>(" 1", 1, 0, 1, 2000, 90, 0);
    auto still = follower(0, 0, 2000);
    auto louder = follower(0, 6, 2000);
    render_buffers ctx(128);
    const std::vector<std::vector<float>> input(2, filter_test::sine(512, 1500, 44100));
    auto a = input, b = input, c = input;
    filter_test::run(*plain, a, 128, ctx);
    filter_test::run(*still, b, 128, ctx);
    filter_test::run(*louder, c, 128, ctx);
    for (std::size_t i = 0; i < input[0].size(); ++i) {
        ASSERT_NEAR(b[0][i], a[0][i], 1e-4 * (1 + std::abs(a[0][i]))) << i;
        ASSERT_NEAR(c[0][i], 2.0f * b[0][i], 1e-5 * (1 + std::abs(b[0][i]))) << i;
    }
}

TEST(filter_follower_dsp_fx_module, chunk_round_trip) {
    auto m = std::make_unique<filter_follower_dsp_fx_module>(" 2", 4, fx_open, 2, 6600, 90, 40, 90, 18, 22, -3);
    const bytes b = filter_test::expect_round_trip(*m, 176);
    EXPECT_EQ(fx_test::word_at(b, 12), 38u);
    const float words[] = {6600, 0, 90, 40, 90, 18, 22, -3};
    for (int i = 0; i < 8; ++i)
        if (i != 1) {
            EXPECT_EQ(filter_test::float_word(b, 96 + 4 * i), words[i]) << i;
        }
    EXPECT_EQ(fx_test::word_at(b, 100), 2u);
    EXPECT_EQ(bytes(b.begin() + 128, b.begin() + 160), bytes(32, 0));
}
