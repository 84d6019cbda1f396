#include "fx/utility/reference_tone_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "fx/core/chunk_bytes.h"
#include "utility_test_support.h"

using namespace dsp::sampler;
using utility_test::channels;

namespace {

std::unique_ptr<reference_tone_dsp_fx_module> menu_tone() {
    return std::make_unique<reference_tone_dsp_fx_module>("reference tone", 0, fx_open, 69, -24.0f, 440.0f);
}

// The frequency of the tone in a channel, from its rising zero crossings (interpolated).
double measured_frequency(const std::vector<float>& x, double rate) {
    double first = -1, last = -1;
    int cycles = -1;
    for (std::size_t i = 1; i < x.size(); ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double at = double(i - 1) + double(-x[i - 1]) / double(x[i] - x[i - 1]);
            if (first < 0) first = at;
            last = at;
            ++cycles;
        }
    }
    return cycles > 0 ? double(cycles) / (last - first) * rate : 0.0;
}

float peak(const std::vector<float>& x) {
    float p = 0;
    for (float v : x) p = std::max(p, std::fabs(v));
    return p;
}

TEST(reference_tone_effect, a_new_tone_plays_a3_at_440_hz_and_minus_24_db_on_every_channel) {
    auto m = menu_tone();
    EXPECT_EQ(m->get_key(), 69);
    EXPECT_EQ(m->get_key_frequency(), 440.0f);
    EXPECT_EQ(m->get_gain_ramp().get_current(), 0.0625f);
    channels x = utility_test::constant(2, 44100, 0.0f);
    utility_test::run(*m, x, 512);
    EXPECT_NEAR(measured_frequency(x[0], 44100.0), 440.0, 0.01);
    EXPECT_NEAR(peak(x[0]), 0.0625f, 1e-4f);
    EXPECT_EQ(x[0], x[1]) << "the same tone on every channel";
}

TEST(reference_tone_effect, the_tone_is_mixed_into_the_signal) {
    auto m = menu_tone();
    m->set_channel_info(audio_channel_info(0));
    channels x = utility_test::constant(1, 300, 0.25f);
    channels tone = utility_test::constant(1, 300, 0.0f);
    auto twin = menu_tone();
    twin->set_channel_info(audio_channel_info(0));
    utility_test::run(*m, x, 100);
    utility_test::run(*twin, tone, 100);
    for (std::size_t i = 0; i < 300; i += 11) EXPECT_FLOAT_EQ(x[0][i], 0.25f + tone[0][i]) << i;
}

TEST(reference_tone_effect, key_and_concert_pitch_tune_the_tone) {
    struct row {
        int32_t key;
        float pitch_control; // < 0: leave the pitch at 440
        float concert;
        float hz;
    };
    const row rows[] = {
        {60, -1.0f, 440.0f, 261.626f},
        {69, 0.4f, 440.0f, 440.0f},
        {69, 1.0f, 500.0f, 500.0f},
        {69, 0.0f, 400.0f, 400.0f},
        {81, 0.4f, 440.0f, 880.0f},
        {0, -1.0f, 440.0f, 8.1758f},
    };
    for (const row& r : rows) {
        auto m = menu_tone();
        m->set_sample_rate(48000.0f);
        m->set_key(r.key);
        if (r.pitch_control >= 0.0f) m->set_parameter(1, r.pitch_control);
        EXPECT_FLOAT_EQ(m->get_concert_pitch(), r.concert) << r.key;
        EXPECT_NEAR(m->get_key_frequency(), r.hz, 1e-3f) << r.key;
        EXPECT_DOUBLE_EQ(m->get_phase_step(), double(m->get_key_frequency()) / 48000.0);
        if (r.key == 60) {
            channels x = utility_test::constant(1, 48000, 0.0f);
            m->set_channel_info(audio_channel_info(0));
            utility_test::run(*m, x, 480);
            EXPECT_NEAR(measured_frequency(x[0], 48000.0), 261.63, 0.01);
        }
    }
    auto m = menu_tone();
    for (const auto& [key, kept] : {std::pair{-1, 0}, std::pair{128, 127}, std::pair{127, 127}, std::pair{200, 127}}) {
        m->set_key(key);
        EXPECT_EQ(m->get_key(), kept) << key;
    }
    EXPECT_EQ(m->get_parameter(2), -1.0f);
    EXPECT_STREQ(m->get_parameter_name(2), "");
    EXPECT_STREQ(m->get_parameter_name(1), "frequency");
    EXPECT_STREQ(m->get_parameter_short_name(0), "vol.");
    EXPECT_STREQ(m->get_parameter_short_name(2), "");
    EXPECT_FALSE(m->is_modulation_target(-1));
}

TEST(reference_tone_effect, minus_120_db_is_silent) {
    auto m = std::make_unique<reference_tone_dsp_fx_module>("reference tone", 0, fx_open, 69, -120.0f, 440.0f);
    channels x = utility_test::noise(2, 1000);
    const channels before = x;
    utility_test::run(*m, x, 256);
    EXPECT_EQ(x, before);
    EXPECT_GT(m->get_phase(), 0.0) << "the tone runs on, silent";
}

TEST(reference_tone_effect, a_volume_change_glides_linearly_across_blocks) {
    auto m = menu_tone();
    m->set_sample_rate(44100.0f);
    m->set_parameter(0, 0.5f);
    EXPECT_EQ(m->get_volume().get_db(), -60.0f);
    const float from = 0.0625f, to = std::exp2(-10.0f);
    render_buffers ctx(126);
    channels x = utility_test::constant(2, 126, 0.0f);
    float* p[2] = {x[0].data(), x[1].data()};
    for (int block = 1; block <= 35; ++block) {
        m->process_replacing(p, 126, ctx);
        EXPECT_NEAR(m->get_gain_ramp().get_current(), from + (to - from) * float(block * 126) / 4410.0f, 1e-6f)
            << block;
    }
    EXPECT_EQ(m->get_gain_ramp().get_current(), to);
}

TEST(reference_tone_effect, the_name_keeps_31_bytes_and_loading_keeps_the_tone_in_tune) {
    reference_tone_dsp_fx_module m(std::string(40, 'n'), 5, fx_open, 60, -12.0f, 432.0f);
    m.set_preset_url("vfs://presets/tune");
    const fx_test::bytes b = fx_test::saved(m);
    EXPECT_EQ(b.size(), 164u + 16u + 18u);
    EXPECT_EQ(fx_test::word_at(b, 24), 31u);
    EXPECT_EQ(std::string(b.begin() + 28, b.begin() + 28 + 32), std::string(31, 'n') + '\0');
    EXPECT_EQ(fx_test::word_at(b, 104), 60u);

    auto target = menu_tone();
    target->set_sample_rate(48000.0f);
    target->load_chunk(fx_test::chunk_of(b));
    EXPECT_EQ(target->get_key(), 60);
    EXPECT_EQ(target->get_concert_pitch(), 432.0f);
    EXPECT_EQ(target->get_preset_url(), "vfs://presets/tune");
    EXPECT_EQ(target->get_instance_name(), "reference tone");
    EXPECT_DOUBLE_EQ(target->get_phase_step(), double(target->get_key_frequency()) / 48000.0)
        << "tuned for the module's own rate at once";

    // Keys outside 0..127 in a chunk are clamped.
    for (const auto& [stored, key] : {std::pair{-7, 0}, std::pair{1000, 127}}) {
        const fx_test::bytes wild = fx_test::dfxm_bytes(51, 1001, 1, "t", 2,
                                                        {0xC1C00000u /* -24 */, 0x43DC0000u /* 440 */, uint32_t(stored)},
                                                        "", 164);
        auto loaded = reference_tone_dsp_fx_module::create_from_chunk(fx_test::chunk_of(wild));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->get_key(), key);
    }
}

} // namespace
