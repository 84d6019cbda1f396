#include "fx/utility/volume_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "fx/core/test_modifiers.h"
#include "utility_test_support.h"

using namespace dsp::sampler;
using dsp::modifier::line_modifier;
using utility_test::channels;

namespace {

float expected_gain(float position) { return std::exp2((std::clamp(position, 0.0f, 1.0f) * 48.0f - 24.0f) / 6.0f); }

TEST(volume_effect, at_zero_db_without_modulators_the_block_stays_bit_identical) {
    volume_dsp_fx_module m("volume", 0, fx_open, 0.0f);
    channels x = utility_test::noise(2, 1000);
    x[0][3] = std::numeric_limits<float>::quiet_NaN();
    x[1][7] = -0.0f;
    const channels before = x;
    utility_test::run(m, x, 128);
    for (int c = 0; c < 2; ++c) EXPECT_EQ(std::memcmp(x[c].data(), before[c].data(), 1000 * sizeof(float)), 0) << c;
}

TEST(volume_effect, a_new_volume_glides_over_a_tenth_of_the_rate_or_1764_frames_before_one_is_set) {
    for (const bool rate_set : {false, true}) {
        volume_dsp_fx_module m("volume", 0, fx_open, 0.0f);
        if (rate_set) m.set_sample_rate(44100.0f);
        const std::size_t ramp = rate_set ? 4410 : 1764;
        m.set_parameter(0, 0.75f);
        EXPECT_EQ(m.get_volume().get_db(), 12.0f);
        EXPECT_EQ(m.get_parameter(0), 0.75f);
        EXPECT_TRUE(m.is_changed());
        // Blocks of 126 frames end exactly where either glide ends.
        channels x = utility_test::constant(2, 6000, 1.0f);
        utility_test::run(m, x, 126);
        EXPECT_LT(x[0][ramp - 1], 4.0f) << ramp;
        EXPECT_GT(x[0][ramp - 1], 3.99f) << ramp;
        for (std::size_t i = ramp; i < x[0].size(); ++i) ASSERT_EQ(x[0][i], 4.0f) << ramp << " " << i;
        // Linear in the gain between block ends, rising all along.
        for (std::size_t i = 1; i < ramp; ++i) ASSERT_GT(x[1][i], x[1][i - 1]) << i;
    }
}

TEST(volume_effect, a_constant_modulation_moves_the_position) {
    struct row {
        float db;
        float modulation;
        float gain;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const row rows[] = {
        {0.0f, -1.0f, 1.0f / 16.0f}, // held at -24 dB
        {24.0f, -1.0f, 1.0f / 16.0f},
        {0.0f, 0.25f, 4.0f},         // a quarter of the range is 12 dB
        {-12.0f, 0.25f, 1.0f},
        {12.0f, 0.5f, 16.0f},        // clamped at +24 dB
        {6.0f, nan, 2.0f},           // not a number counts as no modulation
    };
    for (const row& r : rows) {
        volume_dsp_fx_module m("volume", 0, fx_open, r.db);
        m.add_modifier(0, std::make_unique<line_modifier>(dsp::modifier::status_constant, r.modulation));
        channels x = utility_test::constant(2, 256, 0.5f);
        utility_test::run(m, x, 64);
        for (int c = 0; c < 2; ++c) EXPECT_FLOAT_EQ(x[c][200], 0.5f * r.gain) << r.db << " " << r.modulation;
    }
}

TEST(volume_effect, a_modulation_curve_is_converted_frame_by_frame) {
    volume_dsp_fx_module m("volume", 0, fx_open, -6.0f);
    m.set_channel_info(audio_channel_info(0)); // mono
    // The modulation sweeps from -0.5 to beyond +0.5 over the run; NaN frames count as 0.
    m.add_modifier(0, std::make_unique<line_modifier>(dsp::modifier::status_dynamic, -0.5f, 1.0f / 1500.0f));
    channels x = utility_test::constant(1, 2000, 1.0f);
    utility_test::run(m, x, 100);
    const float position = (-6.0f + 24.0f) / 48.0f;
    for (std::size_t i = 0; i < 2000; i += 37)
        EXPECT_NEAR(x[0][i], expected_gain(position - 0.5f + float(i) / 1500.0f), 1e-5f * x[0][i]) << i;
}

TEST(volume_effect, only_parameter_zero_takes_modulators) {
    volume_dsp_fx_module m("volume", 0, fx_open, 0.0f);
    line_modifier::record dropped;
    m.add_modifier(1, std::make_unique<line_modifier>(dsp::modifier::status_constant, -1.0f, 0.0f, &dropped));
    EXPECT_EQ(dropped.destroyed, 1);
    channels x = utility_test::constant(2, 64, 1.0f);
    utility_test::run(m, x, 64);
    EXPECT_EQ(x[0][10], 1.0f);

    line_modifier::record kept;
    m.add_modifier(0, std::make_unique<line_modifier>(dsp::modifier::status_constant, -1.0f, 0.0f, &kept));
    m.clear_modifiers();
    EXPECT_EQ(kept.destroyed, 1);

    struct row {
        int32_t index;
        bool target;
        int32_t destination;
        const char* name;
        const char* short_name;
    };
    const row rows[] = {{-1, true, 0, "", ""}, {0, true, 96, "volume", "vol."}, {1, false, 0, "", ""}};
    for (const row& r : rows) {
        EXPECT_EQ(m.is_modulation_target(r.index), r.target) << r.index;
        EXPECT_EQ(m.get_modulation_target(r.index), r.destination) << r.index;
        EXPECT_STREQ(m.get_parameter_name(r.index), r.name);
        EXPECT_STREQ(m.get_parameter_short_name(r.index), r.short_name);
    }
    EXPECT_EQ(m.get_parameter(1), -1.0f);
}

TEST(volume_effect, loading_a_chunk_keeps_modulators_identity_and_the_glide_length) {
    line_modifier::record log; // outlives the module, whose modifier counts into it
    volume_dsp_fx_module m("volume 2", 7, fx_open | fx_selected, 0.0f);
    m.set_sample_rate(48000.0f);
    m.add_modifier(0, std::make_unique<line_modifier>(dsp::modifier::status_constant, 0.0f, 0.0f, &log));
    volume_dsp_fx_module preset("other", 3, 0, -12.0f);
    preset.set_preset_url("vfs://presets/quiet");
    m.load_chunk(fx_test::chunk_of(fx_test::saved(preset)));
    EXPECT_EQ(m.get_volume().get_db(), -12.0f);
    EXPECT_EQ(m.get_instance_name(), "volume 2");
    EXPECT_EQ(m.get_id(), 7);
    EXPECT_EQ(m.get_preset_url(), "vfs://presets/quiet");
    EXPECT_EQ(log.destroyed, 0);
    EXPECT_EQ(m.get_ramp().get_length(), 4800u) << "the glide stays a tenth of the module's rate";
    EXPECT_EQ(m.get_ramp().get_current(), 0.25f) << "the loaded volume holds at once";
}

} // namespace
