// The Saro stereo delay: size scaling, synced times, the cross-feedback impulse path, the mono
// path, the 100 ms glides and growth of its memory while it plays.
#include <gtest/gtest.h>

#include <cmath>

#include "delay_test_support.h"
#include "fx/core/tempo_sync.h"
#include "fx/delay/saro_delay_dsp_fx_module.h"
#include "modulation/media_synchronization.h"
#include "platform/pitchtime/allocation_probe.h"

using namespace dsp::sampler;
using namespace delay_test;

namespace {
saro_delay_dsp_fx_module::settings plain(float left_ms, float right_ms) {
    saro_delay_dsp_fx_module::settings s;
    s.delay_left = left_ms;
    s.delay_right = right_ms;
    s.mode = 0;
    s.size = 16;
    return s;
}
} // namespace

TEST(saro_delay, size_scales_both_times_and_sync_follows_the_clock) {
    struct row {
        float size;
        uint32_t mode;
        double tempo;
        uint64_t left, right;
    };
    // 250 / 500 ms at 44100 Hz are 11025 / 22050 frames; notes 15 and 12 are 1 and 2 beats.
    const row rows[] = {
        {16, 0, 120, 11025, 22050}, {8, 0, 120, 5512, 11025},           {1, 0, 120, 689, 1378},
        {16, 2, 120, 22050, 44100}, {16, 2, 90, 29400, 58800},          {4, 2, 120, 5512, 11025},
    };
    for (const row& r : rows) {
        media_synchronization clock;
        clock.set_tempo(r.tempo);
        saro_delay_dsp_fx_module::settings s = plain(250, 500);
        s.size = r.size;
        s.mode = r.mode;
        saro_delay_dsp_fx_module m("", 0, 0, s, &clock);
        prepare(m, 44100, 1);
        EXPECT_EQ(m.wanted_delays().left, r.left) << r.size << " " << r.tempo;
        EXPECT_EQ(m.wanted_delays().right, r.right) << r.size << " " << r.tempo;
    }
    // Without a clock synced times run at 120 BPM.
    saro_delay_dsp_fx_module::settings s = plain(250, 500);
    s.mode = saro_delay_dsp_fx_module::mode_sync;
    saro_delay_dsp_fx_module m("", 0, 0, s, nullptr);
    EXPECT_EQ(m.wanted_delays().left, 22050u);
}

TEST(saro_delay, an_impulse_on_the_left_crosses_to_the_right_and_back_halving_each_time) {
    saro_delay_dsp_fx_module::settings s = plain(100, 150);
    s.feedback_left = s.feedback_right = 50;
    s.panorama_left = -100;
    s.panorama_right = 100;
    s.dry = 0;
    s.wet = 100;
    saro_delay_dsp_fx_module m("", 0, 0, s, nullptr);
    prepare(m, 1000, 1); // one frame per ms
    std::vector<samples> x = impulse(2, 550, 0);
    run(m, x, 64);
    const auto left = peaks(x[0]);
    const auto right = peaks(x[1]);
    ASSERT_EQ(left.size(), 2u);
    ASSERT_EQ(right.size(), 2u);
    EXPECT_EQ(left[0].at, 100u); // DL, at wet / 2
    EXPECT_NEAR(left[0].value, 0.5f, 1e-6f);
    EXPECT_EQ(right[0].at, 250u); // DL + DR
    EXPECT_NEAR(right[0].value, 0.25f, 1e-6f);
    EXPECT_EQ(left[1].at, 350u); // 2 DL + DR
    EXPECT_NEAR(left[1].value, 0.125f, 1e-6f);
    EXPECT_EQ(right[1].at, 500u);
    EXPECT_NEAR(right[1].value, 0.0625f, 1e-6f);
}

TEST(saro_delay, a_mono_chain_runs_the_left_line_without_panorama_or_halving) {
    saro_delay_dsp_fx_module::settings s = plain(100, 30);
    s.feedback_left = 50;
    s.feedback_right = 100;
    s.panorama_left = 100; // would put the left line on the right in stereo
    s.dry = 0;
    s.wet = 100;
    saro_delay_dsp_fx_module m("", 0, 0, s, nullptr);
    prepare(m, 1000, 0);
    std::vector<samples> x = impulse(1, 450, 0);
    run(m, x, 100);
    const auto p = peaks(x[0]);
    ASSERT_EQ(p.size(), 4u);
    for (std::size_t k = 0; k < p.size(); ++k) {
        EXPECT_EQ(p[k].at, 100 * (k + 1));
        EXPECT_NEAR(p[k].value, std::pow(0.5f, float(k)), 1e-6f);
    }
}

TEST(saro_delay, the_wet_mix_glides_over_a_tenth_of_a_second_or_1764_frames_before_a_rate) {
    for (bool rate_set : {true, false}) {
        saro_delay_dsp_fx_module::settings s = plain(10, 10);
        s.wet = 0;
        saro_delay_dsp_fx_module m("", 0, 0, s, nullptr);
        if (rate_set) m.set_sample_rate(44100);
        m.set_channel_info(audio_channel_info(1));
        const uint64_t length = rate_set ? 4410 : 1764;
        m.set_wet_mix(1.0f);
        std::vector<samples> x(2, samples(length / 2, 0.0f));
        run(m, x, 441);
        EXPECT_NEAR(m.get_ramp(saro_delay_dsp_fx_module::wet).get_current(), 0.5f, 1e-3f) << length;
        std::vector<samples> y(2, samples(length - length / 2, 0.0f));
        run(m, y, 441);
        EXPECT_FLOAT_EQ(m.get_ramp(saro_delay_dsp_fx_module::wet).get_current(), 1.0f) << length;
        EXPECT_EQ(m.get_ramp(saro_delay_dsp_fx_module::wet).get_frames_left(), 0u);
    }
}

TEST(saro_delay, parameters_map_to_their_values_and_link_sets_both_notes) {
    saro_delay_dsp_fx_module m("", 0, 0, plain(250, 500), nullptr);
    m.clear_changed();
    m.set_feedback_left(0.3333f);
    m.set_panorama_right_normalized(0.75f);
    m.set_wet_mix_normalized(0.4567f);
    EXPECT_FALSE(m.is_changed()); // the view's setters leave the flag alone
    EXPECT_FLOAT_EQ(m.get_feedback_left(), 33.3f);
    EXPECT_FLOAT_EQ(m.get_panorama_right(), 50.0f);
    EXPECT_FLOAT_EQ(m.get_wet(), 45.7f);
    EXPECT_FLOAT_EQ(m.get_ramp(saro_delay_dsp_fx_module::wet).get_pending_target(), 0.457f);

    m.set_parameter(8, 1.0f);
    EXPECT_TRUE(m.is_changed());
    EXPECT_FLOAT_EQ(m.get_delay_left(), 1500.0f);
    EXPECT_FLOAT_EQ(m.get_parameter(0), 1.0f);
    m.set_parameter(12, 7.0f / 15.0f);
    EXPECT_FLOAT_EQ(m.get_size(), 8.0f);
    EXPECT_FLOAT_EQ(m.get_parameter(12), 7.0f / 15.0f);
    EXPECT_EQ(m.get_parameter(15), -1.0f);
    EXPECT_EQ(m.get_parameter(-1), -1.0f);
    EXPECT_STREQ(m.get_parameter_name(11), "dry wet mix");
    EXPECT_STREQ(m.get_parameter_name(14), "delay right");

    // Notes walk the lengths in order: position 17 is index 15 (one beat).
    m.set_parameter(13, 17.0f / 38.0f);
    EXPECT_EQ(m.get_note_left(), 15);
    EXPECT_EQ(m.get_note_right(), 12);
    m.set_mode(saro_delay_dsp_fx_module::mode_link);
    m.set_parameter(14, 0.0f);
    EXPECT_EQ(m.get_note_left(), 32);
    EXPECT_EQ(m.get_note_right(), 32);
}

TEST(saro_delay, stored_note_indices_outside_the_table_are_clamped) {
    saro_delay_dsp_fx_module a("", 0, 0, 99, -4, 250, 25, -100, 500, 25, 100, 100, 30, 8, 2, nullptr);
    EXPECT_EQ(a.get_note_left(), 38);
    EXPECT_EQ(a.get_note_right(), 0);
    a.set_note_left(1000);
    EXPECT_EQ(a.get_note_left(), 38);
}

TEST(saro_delay, a_time_raised_past_the_memory_is_clamped_until_the_worker_has_grown_it) {
    media_synchronization clock;
    saro_delay_dsp_fx_module::settings s = plain(250, 250);
    s.mode = saro_delay_dsp_fx_module::mode_sync;
    s.note_left = s.note_right = one_beat_tempo_index;
    saro_delay_dsp_fx_module m("", 0, 0, s, &clock);
    prepare(m, 44100, 1);
    EXPECT_EQ(m.get_memory().frames(), 44100u); // what it starts with covers one beat at 120
    std::vector<samples> x(2, samples(512, 0.1f));
    render_buffers ctx(512);
    float* p[2] = {x[0].data(), x[1].data()};
    clock.set_tempo(30); // one beat is now 88200 frames
    {
        pitchtime_fixture::allocation_probe probe;
        m.process_replacing(p, 512, ctx);
        EXPECT_EQ(m.get_running_delays().left, 44100u);
        EXPECT_EQ(probe.count(), 0u);
    }
    ASSERT_TRUE(worker_done());
    {
        pitchtime_fixture::allocation_probe probe;
        m.process_replacing(p, 512, ctx);
        EXPECT_EQ(probe.count(), 0u);
    }
    EXPECT_EQ(m.get_running_delays().left, 88200u);
    EXPECT_EQ(m.get_memory().frames(), 88200u);
}
