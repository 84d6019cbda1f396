#include "fx/utility/level_meter_dsp_fx_module.h"

#include <gtest/gtest.h>

#include "utility_test_support.h"

using namespace dsp::sampler;
using utility_test::channels;

namespace {

constexpr float fall_per_512 = 512.0f / 44100.0f * 1000.0f / 800.0f;

TEST(level_meter_effect, meters_the_block_peak_and_overs_and_leaves_the_audio) {
    level_meter_dsp_fx_module m("level meter", 0, fx_open);
    // Left in -0.9..0.5, right over full scale once.
    channels x = utility_test::generated(2, 256, [](uint32_t c, std::size_t i) {
        if (c == 1) return i == 100 ? 1.25f : 0.1f;
        return -0.9f + 1.4f * float(i) / 255.0f;
    });
    const channels before = x;
    utility_test::run(m, x, 256);
    EXPECT_EQ(x, before);
    EXPECT_FLOAT_EQ(m.get_meter(0).get_maximum(), 0.9f);
    EXPECT_EQ(m.get_meter(0).get_over_count(), 0);
    EXPECT_EQ(m.get_meter(1).get_maximum(), 1.25f);
    EXPECT_EQ(m.get_meter(1).get_over_count(), 1);
    EXPECT_TRUE(m.get_meter(0).is_updated());
    EXPECT_EQ(m.get_max_level(), 1.25f);
    EXPECT_EQ(m.get_max_peak(), 1.25f);
}

TEST(level_meter_effect, meters_at_most_nine_channels) {
    level_meter_dsp_fx_module m("level meter", 0, fx_open);
    m.set_channel_info(audio_channel_info(-1, 10));
    // Channel c peaks at (c + 1) / 20; the tenth, loudest, is not metered.
    channels x = utility_test::generated(10, 64, [](uint32_t c, std::size_t) { return float(c + 1) / 20.0f; });
    utility_test::run(m, x, 64);
    for (uint32_t c = 0; c < 9; ++c) EXPECT_FLOAT_EQ(m.get_meter(c).get_maximum(), float(c + 1) / 20.0f) << c;
    EXPECT_FLOAT_EQ(m.get_max_level(), 0.45f);
}

TEST(level_meter_effect, the_maximum_reads_the_metered_channels_and_meter_one_alone_below_two) {
    struct row {
        int32_t channels;
        float expected;
    };
    const row rows[] = {{0, 0.1f}, {1, 0.1f}, {2, 0.2f}, {9, 0.9f}, {12, 0.9f}};
    for (const row& r : rows) {
        level_meter_dsp_fx_module m("level meter", 0, fx_open);
        for (uint32_t c = 0; c < channel_meters::count; ++c) m.get_meter(c).set_level(float(c + 1) / 10.0f);
        m.set_channel_info(audio_channel_info(-1, r.channels));
        EXPECT_FLOAT_EQ(m.get_max_level(), r.expected) << r.channels;
    }
}

TEST(level_meter_effect, resetting_clears_the_maxima_but_not_the_falling_display) {
    level_meter_dsp_fx_module m("level meter", 0, fx_open);
    channels x = utility_test::constant(2, 512, 0.5f);
    utility_test::run(m, x, 512);
    const float held = m.get_meter(0).get_peak();
    ASSERT_GT(held, 0.0f);
    m.reset_max_levels();
    EXPECT_EQ(m.get_max_level(), 0.0f);
    EXPECT_EQ(m.get_meter(0).get_minimum(), 1.0f);
    EXPECT_EQ(m.get_meter(0).get_peak(), held);
    // Bypassed, the meters only fall, by the block's share of the 800 ms fall time.
    render_buffers ctx(512);
    m.process_bypassed(512, ctx);
    EXPECT_NEAR(m.get_meter(0).get_peak(), held - fall_per_512, 1e-6f);
    EXPECT_EQ(m.get_max_level(), 0.0f);
}

TEST(level_meter_effect, no_channels_no_metering) {
    level_meter_dsp_fx_module m("level meter", 0, fx_open);
    m.set_channel_info(audio_channel_info(-1, 0));
    render_buffers ctx(16);
    m.process_replacing(nullptr, 16, ctx);
    m.process_bypassed(16, ctx);
    EXPECT_FALSE(m.get_meter(0).is_updated());
    EXPECT_EQ(m.get_parameter_count(), 0);
    EXPECT_EQ(m.get_parameter(0), -1.0f);
}

} // namespace
