#include "fx/modulation/analog_clipper_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <vector>

#include "fx/core/chunk_bytes.h"
#include "fx/dynamics/dynamics_test_support.h"
#include "fx/modulation/modulation_test_support.h"
#include "modulation/media_synchronization.h"

using namespace dsp::sampler;
using dynamics_test::samples;
using modulation_test::peak_of;
using fx_test::bytes;
using fx_test::chunk_of;
using fx_test::saved;

namespace {

std::unique_ptr<analog_clipper_dsp_fx_module> clipper(float threshold, float gain, float amount, float frequency,
                                                      float output, uint32_t options = 0, int32_t speed = 21,
                                                      const media_synchronization* clock = nullptr) {
    return std::make_unique<analog_clipper_dsp_fx_module>(" 1", 1, fx_open, speed, options, threshold, gain, amount,
                                                          frequency, output, clock);
}

} // namespace

TEST(analog_clipper_parameters, steps_read_back_and_the_output_copy) {
    auto m = clipper(-20.0f, 9.0f, 90.0f, 8.0f, 0.0f);
    struct row {
        int32_t index;
        float control;
        float stored;
        float readback;
    };
    const row rows[] = {{0, 0.7937f, -8.7f, 0.79286f}, {0, 0.0f, -42.0f, 0.0f},   {1, 0.75f, 9.0f, 0.75f},
                        {2, 0.5f, 45.0f, 0.5f},        {2, 2.0f, 90.0f, 1.0f},    {3, 0.125f, 1.25f, 0.125f},
                        {4, 0.625f, 6.0f, 0.625f}};
    for (const row& r : rows) {
        m->clear_changed();
        m->set_parameter(r.index, r.control);
        EXPECT_TRUE(m->is_changed());
        const float got[] = {m->threshold.get_db(), m->gain.get_db(), m->amount.get(), m->frequency.get(),
                             m->get_output_gain().get_db()};
        EXPECT_NEAR(got[r.index], r.stored, 1e-4f) << r.index;
        EXPECT_NEAR(m->get_parameter(r.index), r.readback, 1e-4f) << r.index;
    }
    EXPECT_EQ(m->get_output_factor(), 2.0f); // +6 dB
    for (float v : {1.0f, 0.999f}) {
        m->set_parameter(5, v);
        EXPECT_EQ(m->get_parameter(5), v == 1.0f ? 1.0f : 0.0f);
    }
    m->set_parameter(6, 11.0f / 38.0f);
    EXPECT_EQ(m->speed.load(), 21);
    const char* names[] = {"threshold", "gain", "amount", "frequency", "output gain", "sync", "speed"};
    for (int32_t i = 0; i < 7; ++i) EXPECT_STREQ(m->get_parameter_name(i), names[i]);
    EXPECT_STREQ(m->get_short_name(), "analog clip.");
}

TEST(analog_clipper_chunk, start_values_land_in_their_members_and_foreign_values_are_held) {
    auto m = analog_clipper_dsp_fx_module::create_default(nullptr);
    EXPECT_EQ(m->threshold.get_db(), -20.0f);
    EXPECT_EQ(m->gain.get_db(), 9.0f);
    EXPECT_EQ(m->amount.get(), 90.0f);
    EXPECT_EQ(m->frequency.get(), 8.0f);
    EXPECT_EQ(m->speed.load(), 21);
    EXPECT_EQ(m->option_word.load(), 1u);
    // Round trips and newer versions: modulation_chain_test.

    const bytes wild = fx_test::dfxm_bytes(16, 1001, 1, " 1", 0,
                                           fx_test::words_of({3.0f, -9.0f, 95.0f, std::nanf(""), 40.0f}, {0x10u, 40u}));
    auto held = analog_clipper_dsp_fx_module::create_from_chunk(chunk_of(wild), nullptr);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->threshold.get_db(), 0.0f);
    EXPECT_EQ(held->gain.get_db(), 0.0f);
    EXPECT_EQ(held->amount.get(), 90.0f);
    EXPECT_EQ(held->frequency.get(), 0.0f);
    EXPECT_EQ(held->get_output_gain().get_db(), 24.0f);
    EXPECT_EQ(held->get_output_factor(), 16.0f);
    EXPECT_EQ(held->option_word.load(), 0x10u);
    EXPECT_EQ(held->speed.load(), 38);
}

TEST(analog_clipper_response, output_stays_within_threshold_times_output_gain) {
    struct row {
        float threshold;
        float gain;
        float amount;
        float output;
    };
    const row rows[] = {{-20.0f, 12.0f, 90.0f, 0.0f}, {0.0f, 12.0f, 0.0f, 6.0f}, {-42.0f, 0.0f, 50.0f, -12.0f},
                        {-6.0f, 3.0f, 90.0f, 24.0f}};
    for (const row& r : rows) {
        auto m = clipper(r.threshold, r.gain, r.amount, 7.0f, r.output);
        std::vector<samples> x(2, dynamics_test::noise(20000, 4.0));
        dynamics_test::run(*m, x, 300);
        const float bound = float(dynamics_test::db_gain(r.threshold) * dynamics_test::db_gain(r.output));
        const float peak = peak_of(x);
        EXPECT_LE(peak, bound * 1.0001f) << r.threshold << " " << r.output;
        EXPECT_GT(peak, bound * 0.9f) << r.threshold << " " << r.output;
    }
    // Below the knee a quiet signal passes nearly unchanged.
    EXPECT_NEAR(analog_clipper_dsp_fx_module::clip(0.01f), 0.01f, 1e-6f);
    EXPECT_EQ(analog_clipper_dsp_fx_module::clip(1.5f), 1.0f);
    EXPECT_EQ(analog_clipper_dsp_fx_module::clip(-40.0f), -1.0f);
}

TEST(analog_clipper_response, a_synced_lfo_at_120_bpm_repeats_every_beat) {
    // Held DC far above the threshold: the output is the lowered threshold, moving with the LFO.
    const double rate = 44100.0;
    auto m = clipper(-6.0f, 12.0f, 90.0f, 0.0f, 0.0f, 1u, 15);
    samples y = dynamics_test::run_mono(*m, samples(std::size_t(rate * 2.1), 1.0f));
    double mean = 0.0;
    for (float v : y) mean += v;
    mean /= double(y.size());
    std::vector<std::size_t> ups;
    for (std::size_t i = 1; i < y.size(); ++i)
        if (y[i - 1] < mean && y[i] >= mean) ups.push_back(i);
    ASSERT_GE(ups.size(), 3u);
    for (std::size_t k = 1; k < ups.size(); ++k) EXPECT_NEAR(double(ups[k] - ups[k - 1]), rate / 2.0, 20.0);
    // A clock at 90 BPM stretches it to 2/3 s.
    media_synchronization clock;
    clock.set_tempo(90.0);
    EXPECT_FLOAT_EQ(clipper(-6.0f, 12.0f, 90.0f, 0.0f, 0.0f, 1u, 15, &clock)->lfo_speed_hz(), 1.5f);
}
