#include "fx/distortion/bit_reduction_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <set>

#include "distortion_test_support.h"

using namespace dsp::sampler;
using namespace distortion_test;

namespace {
bit_reduction_dsp_fx_module module(int32_t options, float bits, float rate, float drive = 0.0f) {
    return bit_reduction_dsp_fx_module(" 1", 1, fx_open, options, bits, rate, drive);
}
} // namespace

TEST(bit_reduction, setters_use_their_knob_scales_and_get_parameter_is_linear) {
    struct row {
        int index;
        float x;
        float value;    // bits, Hz or dB after the call
        float position; // the modulation position
        float linear;   // get_parameter
    };
    const row rows[] = {
        {0, 0.25f, 7.5f, std::sqrt(5.5f / 22.0f), 5.5f / 22.0f}, // the knob at 0.5 sends 0.25
        {0, 1.0f, 24.0f, 1.0f, 1.0f},
        {0, -3.0f, 2.0f, 0.0f, 0.0f},
        {0, std::numeric_limits<float>::quiet_NaN(), 2.0f, 0.0f, 0.0f},
        {1, 0.0625f, 2850.0f, std::pow(2750.0f / 44000.0f, 0.25f), 2750.0f / 44000.0f},
        {1, 1.0f, 44100.0f, 1.0f, 1.0f},
        {2, 0.5f, 24.0f, 0.5f, 0.5f},
        {2, 2.0f, 48.0f, 1.0f, 1.0f},
    };
    for (const row& r : rows) {
        auto m = module(0, 24, 44100);
        m.set_parameter(r.index, r.x);
        const float value = r.index == 0 ? m.get_bits() : r.index == 1 ? m.get_resample_rate() : m.get_output_drive();
        const float position =
            r.index == 0 ? m.get_bits_position() : r.index == 1 ? m.get_rate_position() : m.get_drive_position();
        EXPECT_NEAR(value, r.value, 1e-3f) << r.index << " " << r.x;
        EXPECT_NEAR(position, r.position, 1e-5f) << r.index << " " << r.x;
        EXPECT_NEAR(m.get_parameter(r.index), r.linear, 1e-5f) << r.index << " " << r.x;
    }
}

TEST(bit_reduction, whole_bit_depths_give_at_most_two_to_the_bits_levels) {
    for (int bits : {2, 3, 4, 8}) {
        auto m = module(0, float(bits), 44100);
        // A full-scale sweep from below -1 to above 1 reaches every level and the clip.
        samples x(20000);
        for (std::size_t i = 0; i < x.size(); ++i) x[i] = -1.5f + 3.0f * float(i) / float(x.size());
        const samples y = run_mono(m, x);
        const std::set<float> levels(y.begin(), y.end());
        EXPECT_EQ(levels.size(), std::size_t(1) << bits) << bits;
        for (float v : y) ASSERT_TRUE(v >= -1.0f && v <= 1.0f);
    }
}

TEST(bit_reduction, without_interpolation_each_value_is_held_for_the_rate_ratio) {
    for (float fs : {44100.0f, 48000.0f}) {
        auto m = module(bit_reduction_dsp_fx_module::option_no_interpolation, 24, 100);
        m.set_sample_rate(fs);
        samples x(std::size_t(fs / 10));
        for (std::size_t i = 0; i < x.size(); ++i) x[i] = float(i + 1) / float(x.size()); // never repeats
        const samples y = run_mono(m, x, 100); // blocks that do not line up with the holds
        const auto hold = std::size_t(fs / 100);
        for (std::size_t i = 0; i < y.size(); ++i) {
            const float expected = x[(i / hold) * hold];
            ASSERT_NEAR(y[i], expected, 1e-6f) << fs << " frame " << i;
        }
    }
}

TEST(bit_reduction, a_rate_at_or_above_the_module_rate_holds_nothing) {
    for (int32_t options : {0, 1}) {
        auto m = module(options, 24, 44100);
        m.set_sample_rate(22050);
        const samples x = sine(1000, 1000, 22050, 0.5);
        const samples y = run_mono(m, x);
        for (std::size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(y[i], x[i], 1e-6f) << options << " " << i;
    }
}

TEST(bit_reduction, interpolation_glides_between_held_values) {
    auto m = module(0, 24, 11025); // a new value every 4 frames
    const samples x{1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    const samples y = run_mono(m, x);
    // From 0 to 1 over the first hold, then from 1 to 0 over the second.
    const samples expected{0, 0.25f, 0.5f, 0.75f, 1, 0.75f, 0.5f, 0.25f, 0, 0, 0, 0};
    for (std::size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(y[i], expected[i], 1e-6f) << i;
}

TEST(bit_reduction, drive_raises_the_level_and_clips_at_full_scale) {
    auto m = module(1, 24, 44100, 12.0f); // 6 dB per doubling: x4
    const samples y = run_mono(m, {0.1f, -0.1f, 0.5f, -0.5f});
    EXPECT_NEAR(y[0], 0.4f, 1e-5f);
    EXPECT_NEAR(y[1], -0.4f, 1e-5f);
    EXPECT_EQ(y[2], 1.0f);
    EXPECT_EQ(y[3], -1.0f);
}

TEST(bit_reduction, start_values_round_trip_byte_identical_through_the_factory) {
    auto m = bit_reduction_dsp_fx_module::create_default();
    EXPECT_EQ(m->get_options(), 1);
    EXPECT_EQ(m->get_bits(), 24.0f);
    EXPECT_EQ(m->get_resample_rate(), 44100.0f);
    EXPECT_EQ(m->get_output_drive(), 0.0f);
    m->set_parameter(0, 0.3f);
    m->set_preset_url("vfs://presets/crunch");
    const bytes first = saved(*m);
    EXPECT_EQ(fx_test::word_at(first, 16), 1002u);
    EXPECT_EQ(factory_round_trip(*m), first);
    EXPECT_EQ(bit_reduction_dsp_fx_module::create_from_chunk(chunk_of(fx_test::dfxm_bytes(33, 1003, 1, " 1", 0, {}))),
              nullptr);
}

TEST(bit_reduction, foreign_chunk_values_are_clamped) {
    const uint32_t nan = 0x7FC00000u;
    const bytes b = fx_test::dfxm_bytes(33, 1002, 4, " 1", 0, {0, std::bit_cast<uint32_t>(0.5f), nan,
                                                               std::bit_cast<uint32_t>(99.0f)});
    auto m = bit_reduction_dsp_fx_module::create_from_chunk(chunk_of(b));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->get_bits(), 2.0f);
    EXPECT_EQ(m->get_resample_rate(), 100.0f);
    EXPECT_EQ(m->get_output_drive(), 48.0f);
    // The processed signal stays finite and in range.
    const samples y = run_mono(*m, sine(2000, 440, 44100));
    for (float v : y) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 1.0f);
}
