#include "fx/utility/level_meter_pro_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "utility_test_support.h"

using namespace dsp::sampler;
using utility_test::channels;

namespace {

constexpr float fall_per_512 = 512.0f / 44100.0f * 1000.0f / 800.0f;

channels square(uint32_t count, std::size_t frames) {
    return utility_test::generated(count, frames, [](uint32_t, std::size_t i) { return (i / 8) % 2 ? -1.0f : 1.0f; });
}

TEST(level_meter_pro_effect, a_full_scale_square_shows_the_same_peak_and_rms_display) {
    level_meter_pro_dsp_fx_module m("level meter pro", 0, fx_open);
    m.set_channel_info(audio_channel_info(0));
    channels x = square(1, 128);
    utility_test::run(m, x, 128);
    EXPECT_EQ(m.get_highest_peak(), 1.0f);
    EXPECT_NEAR(m.get_peak_meter(0).get_value(), 0.802f, 5e-4f);
    audio::level_meter half(800.0f);
    half.set_level(std::sqrt(0.5f));
    EXPECT_EQ(m.get_rms_meter(0).get_value(), half.get_value()) << "half the window holds the square";
    x = square(1, 128);
    utility_test::run(m, x, 128);
    EXPECT_EQ(m.get_window(0).mean_square, 1.0f);
    EXPECT_EQ(m.get_rms_meter(0).get_value(), m.get_peak_meter(0).get_value());
    EXPECT_EQ(m.get_highest_rms(), 1.0f);
    EXPECT_EQ(x, square(1, 128)) << "the audio passes untouched";
}

TEST(level_meter_pro_effect, silence_after_a_loud_block_lets_the_held_peak_fall) {
    level_meter_pro_dsp_fx_module m("level meter pro", 0, fx_open);
    channels loud = utility_test::constant(2, 512, 1.0f);
    utility_test::run(m, loud, 512);
    float held = m.get_peak_meter(0).get_peak();
    for (int block = 0; block < 4; ++block) {
        channels quiet = utility_test::constant(2, 512, 0.0f);
        utility_test::run(m, quiet, 512);
        EXPECT_NEAR(m.get_peak_meter(0).get_peak(), held - fall_per_512, 1e-6f) << block;
        EXPECT_NEAR(fall_per_512, 0.0145f, 1e-4f);
        held = m.get_peak_meter(0).get_peak();
    }
    // The window emptied after 256 silent samples; the RMS meter was fed 0 and falls too.
    EXPECT_EQ(m.get_window(1).mean_square, 0.0f);
    EXPECT_EQ(m.get_highest_rms(), 1.0f);
}

TEST(level_meter_pro_effect, the_two_resets) {
    level_meter_pro_dsp_fx_module m("level meter pro", 0, fx_open);
    channels x = utility_test::constant(2, 300, 0.5f);
    utility_test::run(m, x, 300);
    ASSERT_EQ(m.get_highest_peak(), 0.5f);
    ASSERT_FLOAT_EQ(m.get_highest_rms(), 0.5f);
    m.reset_peak_maxima();
    EXPECT_EQ(m.get_highest_peak(), 0.0f);
    EXPECT_FLOAT_EQ(m.get_highest_rms(), 0.5f);
    m.reset_highest_rms();
    EXPECT_EQ(m.get_highest_rms(), 0.0f);
    EXPECT_GT(m.get_peak_meter(0).get_peak(), 0.0f) << "the display falls on its own";
    // A quieter block raises both from nothing again.
    x = utility_test::constant(2, 300, 0.25f);
    utility_test::run(m, x, 300);
    EXPECT_EQ(m.get_highest_peak(), 0.25f);
    // After the first quieter sample the window still held 255 louder ones.
    EXPECT_FLOAT_EQ(m.get_highest_rms(), std::sqrt((255.0f * 0.25f + 0.0625f) / 256.0f));
}

TEST(level_meter_pro_effect, the_running_sum_never_gives_a_negative_mean_or_a_lasting_nan) {
    level_meter_pro_dsp_fx_module m("level meter pro", 0, fx_open);
    m.set_channel_info(audio_channel_info(0));
    // Loud odd samples beside tiny ones: taking the squares away again rounds the sum.
    for (int round = 0; round < 50; ++round) {
        channels x = utility_test::generated(1, 256, [round](uint32_t, std::size_t i) {
            return i % 3 == 0 ? 3000.0f + float(round) : 1e-3f * float(i);
        });
        utility_test::run(m, x, 97);
        channels quiet = utility_test::noise(1, 256, uint32_t(round) + 1);
        for (float& v : quiet[0]) v *= 1e-4f;
        utility_test::run(m, quiet, 61);
        ASSERT_GE(m.get_window(0).mean_square, 0.0f) << round;
        ASSERT_FALSE(std::isnan(m.get_rms_meter(0).get_value())) << round;
    }
    channels bad = utility_test::constant(1, 64, std::numeric_limits<float>::quiet_NaN());
    utility_test::run(m, bad, 64);
    channels good = utility_test::constant(1, 256, 0.5f);
    utility_test::run(m, good, 256);
    EXPECT_FLOAT_EQ(m.get_window(0).mean_square, 0.25f) << "a NaN does not stay in the window";
}

TEST(level_meter_pro_effect, the_rms_follows_the_last_256_samples) {
    level_meter_pro_dsp_fx_module m("level meter pro", 0, fx_open);
    m.set_channel_info(audio_channel_info(0));
    channels x{filter_test::sine(1000, 441.0, 44100.0, 0.8f)};
    const channels in = x;
    utility_test::run(m, x, 77);
    double sum = 0;
    for (std::size_t i = 1000 - 256; i < 1000; ++i) sum += double(in[0][i]) * in[0][i];
    EXPECT_NEAR(m.get_window(0).mean_square, sum / 256.0, 1e-6);
}

TEST(level_meter_pro_effect, bypass_only_lets_the_meters_fall_and_has_no_parameters) {
    level_meter_pro_dsp_fx_module m("level meter pro", 0, fx_open);
    channels x = utility_test::constant(2, 512, 1.0f);
    utility_test::run(m, x, 512);
    const float peak = m.get_peak_meter(1).get_peak();
    const float rms = m.get_rms_meter(1).get_peak();
    render_buffers ctx(512);
    m.process_bypassed(512, ctx);
    EXPECT_NEAR(m.get_peak_meter(1).get_peak(), peak - fall_per_512, 1e-6f);
    EXPECT_NEAR(m.get_rms_meter(1).get_peak(), rms - fall_per_512, 1e-6f);
    EXPECT_EQ(m.get_highest_peak(), 1.0f);
    EXPECT_EQ(m.get_parameter(0), -1.0f);
    EXPECT_STREQ(m.get_parameter_name(0), "");
}

} // namespace
