#include "fx/utility/panorama_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "fx/core/chunk_bytes.h"
#include "fx/core/pan_law.h"
#include "fx/core/test_modifiers.h"
#include "fx/utility/positioner_dsp_fx_module.h"
#include "fx/utility/xy_panorama_dsp_fx_module.h"
#include "modulation/media_synchronization.h"
#include "platform/pitchtime/allocation_probe.h"
#include "utility_test_support.h"

using namespace dsp::sampler;
using dsp::modifier::line_modifier;
using utility_test::channels;

namespace {

constexpr float full_width = 0.98994949f; // 0.7 sqrt 2

std::unique_ptr<panorama_dsp_fx_module> panorama(float balance, float spread, float amount,
                                                 uint32_t sync = panorama_dsp_fx_module::sync_tempo,
                                                 float frequency = 1.0f, int32_t speed = 15,
                                                 const media_synchronization* clock = nullptr) {
    return std::make_unique<panorama_dsp_fx_module>("panorama", 0, fx_open, speed, sync, balance, spread, amount,
                                                    frequency, clock);
}

TEST(pan_law, equal_power_gains) {
    struct row {
        float x, a, b;
    };
    const row rows[] = {{0.0f, 1.0f, 1.0f}, {-1.0f, std::sqrt(2.0f), 0.0f}, {1.0f, 0.0f, std::sqrt(2.0f)},
                        {0.5f, std::sqrt(0.5f), std::sqrt(1.5f)}};
    for (const row& r : rows) {
        float a, b;
        dsp::equal_power_gains(r.x, a, b);
        EXPECT_FLOAT_EQ(a, r.a) << r.x;
        EXPECT_FLOAT_EQ(b, r.b) << r.x;
    }
}

TEST(panorama_effect, balance_and_spread_at_rest) {
    struct row {
        float balance;
        float spread;
        float left_gain;
        float right_gain;
    };
    const row rows[] = {
        {0.0f, 100.0f, 1.0f, 1.0f},
        {-100.0f, 100.0f, std::sqrt(2.0f), 0.0f},
        {100.0f, 100.0f, 0.0f, std::sqrt(2.0f)},
        {-50.0f, 0.0f, std::sqrt(1.5f), std::sqrt(0.5f)},
        {0.0f, 0.0f, 1.0f, 1.0f},
        {25.0f, 50.0f, std::sqrt(0.75f), std::sqrt(1.25f)},
    };
    for (const row& r : rows) {
        auto m = panorama(r.balance, r.spread, 0.0f);
        channels x = utility_test::noise(2, 300, 3);
        const channels in = x;
        utility_test::run(*m, x, 128);
        const float s = r.spread / 100.0f;
        const float cross = 0.7f * std::sqrt(1.0f - s);
        const float near = 0.7f * std::sqrt(1.0f + s);
        for (std::size_t i = 0; i < 300; i += 7) {
            const float l = in[0][i], rr = in[1][i];
            EXPECT_NEAR(x[0][i], (l * near + rr * cross) * r.left_gain, 1e-6f) << r.balance << " " << r.spread;
            EXPECT_NEAR(x[1][i], (rr * near + l * cross) * r.right_gain, 1e-6f) << r.balance << " " << r.spread;
        }
        if (r.balance == 0.0f && r.spread == 100.0f) {
            EXPECT_NEAR(x[0][10], full_width * in[0][10], 1e-6f);
        }
        if (r.spread == 0.0f) {
            EXPECT_NEAR(x[0][10] / r.left_gain, 0.7f * (in[0][10] + in[1][10]), 1e-6f);
        }
    }
}

TEST(panorama_effect, the_lfo_at_full_left_swings_only_between_centre_and_left) {
    auto m = panorama(-100.0f, 100.0f, 100.0f, 0, 10.0f);
    channels x = utility_test::constant(2, 44100 / 10 * 2, 1.0f);
    utility_test::run(*m, x, 256);
    float lowest_left = 10.0f, highest_right = 0.0f;
    for (std::size_t i = 0; i < x[0].size(); ++i) {
        ASSERT_GE(x[0][i], full_width - 1e-5f) << i;
        ASSERT_LE(x[1][i], full_width + 1e-5f) << i;
        lowest_left = std::min(lowest_left, x[0][i]);
        highest_right = std::max(highest_right, x[1][i]);
    }
    EXPECT_NEAR(lowest_left, full_width, 1e-3f) << "the swing reaches the centre";
    EXPECT_NEAR(highest_right, full_width, 1e-3f);
}

TEST(panorama_effect, the_lfo_rate_follows_the_tempo_when_synced) {
    media_synchronization clock;
    clock.set_tempo(90.0);
    struct row {
        uint32_t sync;
        int32_t speed;
        const media_synchronization* clock;
        double hz;
    };
    const row rows[] = {
        {1, 15, nullptr, 2.0},       // no clock: 120 BPM, one beat
        {1, 15, &clock, 1.5},
        {1, 0, nullptr, 2.0 / 32.0}, // 32 beats
        {0, 15, &clock, 3.5},        // free: the frequency
        {3, 21, nullptr, 8.0},       // only bit 0 counts
    };
    for (const row& r : rows) {
        auto m = panorama(0.0f, 100.0f, 50.0f, r.sync, 3.5f, r.speed, r.clock);
        m->set_sample_rate(48000.0f);
        channels x = utility_test::constant(2, 64, 0.5f);
        utility_test::run(*m, x, 64);
        EXPECT_DOUBLE_EQ(m->lfo_rate(), r.hz) << r.speed;
        EXPECT_DOUBLE_EQ(m->get_lfo().frequency, r.hz);
        EXPECT_DOUBLE_EQ(m->get_lfo().increment, r.hz / 48000.0);
    }
}

TEST(panorama_effect, parameters_in_their_steps_and_the_speed_in_length_order) {
    auto m = panorama(0.0f, 100.0f, 0.0f);
    struct row {
        int32_t index;
        float control;
        float read_back;
    };
    const row rows[] = {{0, 0.25f, 0.25f}, {1, 0.333f, 0.333f}, {2, 1.2f, 1.0f}, {3, 0.5f, 0.5f}, {4, 17.0f / 38.0f, 17.0f / 38.0f}};
    for (const row& r : rows) {
        m->set_parameter(r.index, r.control);
        EXPECT_FLOAT_EQ(m->get_parameter(r.index), r.read_back) << r.index;
    }
    EXPECT_FLOAT_EQ(m->get_balance(), -50.0f);
    EXPECT_FLOAT_EQ(m->get_spread(), 33.3f);
    EXPECT_FLOAT_EQ(m->get_frequency(), 5.0f);
    EXPECT_EQ(m->get_speed_index(), 15);
    // The view's frequency setter lands where parameter 3 does; the sync bit leaves the others.
    for (const float x : {0.125f, 0.0f, 1.0f, 1.5f, -1.0f, 0.33333f}) {
        auto by_view = panorama(0.0f, 100.0f, 0.0f);
        by_view->set_frequency_normalized(x);
        m->set_parameter(3, x);
        EXPECT_EQ(by_view->get_frequency(), m->get_frequency()) << x;
    }
    m->set_parameter(3, 0.5f);
    m->set_sync_flags(0x6);
    m->set_tempo_sync(true);
    EXPECT_EQ(m->get_sync_flags(), 0x7u);
    m->set_tempo_sync(false);
    EXPECT_EQ(m->get_sync_flags(), 0x6u);
    m->set_parameter(4, 0.0f);
    EXPECT_EQ(m->get_speed_index(), 32) << "a 1/64 beat";
    m->set_parameter(4, 1.0f);
    EXPECT_EQ(m->get_speed_index(), 0) << "32 beats";
    EXPECT_EQ(m->get_parameter(5), -1.0f);
    EXPECT_STREQ(m->get_parameter_name(4), "speed");
    EXPECT_STREQ(m->get_parameter_short_name(0), "bal.");
    EXPECT_EQ(m->get_modulation_target(0), 150);
    EXPECT_TRUE(m->is_modulation_target(-1));
    EXPECT_FALSE(m->is_modulation_target(1));
    // Out-of-range stored values are clamped.
    auto wild = panorama(-300.0f, 150.0f, -5.0f, 1, 99.0f, 77);
    EXPECT_EQ(wild->get_balance(), -100.0f);
    EXPECT_EQ(wild->get_spread(), 100.0f);
    EXPECT_EQ(wild->get_amount(), 0.0f);
    EXPECT_EQ(wild->get_frequency(), 10.0f);
    EXPECT_EQ(wild->get_speed_index(), 38);
}

TEST(panorama_effect, the_width_follows_the_spread_without_steps_between_blocks) {
    auto m = panorama(0.0f, 100.0f, 0.0f);
    m->set_sample_rate(44100.0f);
    m->set_parameter(1, 0.0f);
    // Left only: the left output runs 0.98995 -> 0.7, the right 0 -> 0.7.
    channels x = utility_test::generated(2, 6000, [](uint32_t c, std::size_t) { return c == 0 ? 1.0f : 0.0f; });
    utility_test::run(*m, x, 100);
    EXPECT_NEAR(x[0][0], full_width, 1e-6f);
    EXPECT_NEAR(x[0][5999], 0.7f, 1e-6f);
    EXPECT_NEAR(x[1][5999], 0.7f, 1e-6f);
    float largest_step = 0.0f;
    for (std::size_t i = 1; i < 6000; ++i) largest_step = std::max(largest_step, std::fabs(x[1][i] - x[1][i - 1]));
    EXPECT_LT(largest_step, 2e-3f) << "no jump at a block boundary";
}

TEST(panorama_effect, only_the_balance_takes_modulation) {
    auto m = panorama(0.0f, 100.0f, 0.0f);
    line_modifier::record dropped;
    m->add_modifier(1, std::make_unique<line_modifier>(dsp::modifier::status_constant, 0.5f, 0.0f, &dropped));
    EXPECT_EQ(dropped.destroyed, 1);
    m->add_modifier(0, std::make_unique<line_modifier>(dsp::modifier::status_constant, 0.25f));
    channels x = utility_test::constant(2, 128, 1.0f);
    utility_test::run(*m, x, 128);
    // Position 0.5 + 0.25 is the place 0.5.
    EXPECT_NEAR(x[0][50], full_width * std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(x[1][50], full_width * std::sqrt(1.5f), 1e-6f);
    m->clear_modifiers();
    x = utility_test::constant(2, 128, 1.0f);
    utility_test::run(*m, x, 128);
    EXPECT_NEAR(x[0][50], full_width, 1e-6f);
}

TEST(panorama_effect, long_blocks_with_the_lfo_allocate_nothing) {
    auto m = panorama(20.0f, 80.0f, 60.0f, 0, 4.0f);
    m->add_modifier(0, std::make_unique<line_modifier>(dsp::modifier::status_dynamic, 0.0f, 1e-5f));
    render_buffers ctx(2048);
    channels x = utility_test::noise(2, 2048);
    float* p[2] = {x[0].data(), x[1].data()};
    pitchtime_fixture::allocation_probe probe;
    for (int block = 0; block < 4; ++block) m->process_replacing(p, 2048, ctx);
    EXPECT_EQ(probe.count(), 0u);
}

TEST(panning_effects, mono_and_surround_pass_unchanged) {
    std::vector<std::unique_ptr<dsp_fx_module>> modules;
    modules.push_back(panorama(-70.0f, 10.0f, 80.0f));
    modules.push_back(std::make_unique<xy_panorama_dsp_fx_module>("xy panorama", 0, fx_open, 30.0f, -40.0f));
    modules.push_back(std::make_unique<positioner_dsp_fx_module>("positioner", 0, 0, 30.0f, -40.0f));
    for (int32_t count : {1, 6, 2}) {
        for (auto& m : modules) {
            m->set_channel_info(audio_channel_info::from_channel_count(count));
            channels x = utility_test::noise(uint32_t(count), 200);
            const channels before = x;
            utility_test::run(*m, x, 64);
            const bool stereo_pan = count == 2 && m->get_type_id() != positioner_dsp_fx_module::type_id;
            EXPECT_EQ(x != before, stereo_pan) << m->get_name() << " " << count;
        }
    }
    const double phase = dynamic_cast<panorama_dsp_fx_module&>(*modules[0]).get_lfo().phase;
    modules[0]->set_channel_info(audio_channel_info::from_channel_count(1));
    channels mono = utility_test::noise(1, 200);
    utility_test::run(*modules[0], mono, 64);
    EXPECT_EQ(dynamic_cast<panorama_dsp_fx_module&>(*modules[0]).get_lfo().phase, phase) << "the LFO stands still";
}

TEST(panorama_effect, loading_keeps_the_clock_modulators_and_lfo_phase) {
    media_synchronization clock;
    clock.set_tempo(60.0);
    line_modifier::record log; // outlives the module, whose modifier counts into it
    auto m = panorama(0.0f, 100.0f, 50.0f, 1, 1.0f, 15, &clock);
    m->set_sample_rate(48000.0f);
    m->add_modifier(0, std::make_unique<line_modifier>(dsp::modifier::status_constant, 0.0f, 0.0f, &log));
    channels x = utility_test::constant(2, 1000, 0.5f);
    utility_test::run(*m, x, 100);
    const double phase = m->get_lfo().phase;
    auto preset = panorama(-40.0f, 20.0f, 10.0f, 0, 6.0f, 3);
    preset->set_sync_flags(1);
    m->load_chunk(fx_test::chunk_of(fx_test::saved(*preset)));
    EXPECT_EQ(m->get_balance(), -40.0f);
    EXPECT_EQ(m->get_speed_index(), 3);
    EXPECT_EQ(m->get_sync_flags(), 1u);
    EXPECT_EQ(m->get_lfo().phase, phase);
    EXPECT_EQ(log.destroyed, 0);
    EXPECT_DOUBLE_EQ(m->lfo_rate(), 1.0 / 20.0) << "20 beats at the module's own clock";
}

} // namespace
