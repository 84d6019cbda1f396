// The doubler: its delayed copy, the equal-power placement on stereo, the inverted copy, the
// synced delay and its restart on a tempo change, and channels past its rings.
#include <gtest/gtest.h>

#include <cmath>

#include "delay_test_support.h"
#include "fx/delay/doubler_dsp_fx_module.h"
#include "modulation/media_synchronization.h"

using namespace dsp::sampler;
using namespace delay_test;
using dynamics_test::delayed;
using dynamics_test::noise;

namespace {
doubler_dsp_fx_module make(uint32_t mode, float ms, float pan, float mix, const media_synchronization* clock = nullptr,
                           int32_t note = 21) {
    return doubler_dsp_fx_module("", 0, 0, mode, note, ms, pan, mix, clock);
}
} // namespace

TEST(doubler, a_delay_of_zero_passes_the_input_whatever_the_mix) {
    doubler_dsp_fx_module m = make(0, 0, 30, 80);
    prepare(m, 44100, 1);
    std::vector<samples> x(2, noise(1000, 0.5, 3));
    const std::vector<samples> before = x;
    run(m, x, 100);
    EXPECT_EQ(x, before);
    EXPECT_EQ(m.get_delay_frames(), 0u);
}

TEST(doubler, the_copy_is_the_input_delayed_times_its_pan_gain) {
    struct row {
        int32_t layout;
        float pan, mix;
        uint32_t mode;
        float dry;        // of each channel
        float wet[2];     // gain of the copy on channels 0 and 1
    };
    const float r2 = std::sqrt(2.0f);
    const row rows[] = {
        {1, 0, 100, 0, 0.0f, {1.0f, 1.0f}},                    // centred: both sides whole
        {1, 100, 50, 0, 0.5f, {0.0f, 0.5f * r2}},              // hard right: none left, sqrt 2 x wet right
        {1, -100, 50, 0, 0.5f, {0.5f * r2, 0.0f}},
        {1, 0, 100, doubler_dsp_fx_module::mode_invert, 0.0f, {-1.0f, -1.0f}},
        {0, 100, 40, 0, 0.6f, {0.4f, 0.0f}},                   // mono: the plain wet gain
    };
    for (const row& r : rows) {
        doubler_dsp_fx_module m = make(r.mode, 10, r.pan, r.mix); // 441 frames
        prepare(m, 44100, r.layout);
        const std::size_t count = r.layout == 1 ? 2 : 1;
        std::vector<samples> x(count, noise(3000, 0.5, 9));
        run(m, x, 256);
        const samples in = noise(3000, 0.5, 9);
        const samples late = delayed(in, 441);
        for (std::size_t c = 0; c < count; ++c)
            for (std::size_t i = 0; i < in.size(); ++i)
                ASSERT_NEAR(x[c][i], r.dry * in[i] + r.wet[c] * late[i], 1e-6f) << r.pan << " " << c << " " << i;
    }
}

TEST(doubler, a_synced_delay_is_recomputed_and_restarted_silent_when_the_tempo_changes) {
    media_synchronization clock;
    doubler_dsp_fx_module m = make(doubler_dsp_fx_module::mode_sync, 125, 0, 100, &clock, 21);
    prepare(m, 44100, 0);
    std::vector<samples> x(1, samples(6000, 1.0f));
    run(m, x, 500, &clock);
    EXPECT_EQ(m.get_delay_frames(), 5512u); // a quarter beat at 120 BPM
    EXPECT_EQ(x[0][5511], 0.0f);
    EXPECT_EQ(x[0][5512], 1.0f);

    clock.set_tempo(240); // marks the block's tempo as changed
    std::vector<samples> y(1, samples(6000, 1.0f));
    run(m, y, 500, &clock);
    EXPECT_EQ(m.get_delay_frames(), 2756u);
    EXPECT_EQ(y[0][2755], 0.0f); // the ring restarted silent: nothing of the old signal
    EXPECT_EQ(y[0][2756], 1.0f);

    // Slower than the memory holds: shortened until the worker has grown it, then restarted.
    clock.set_tempo(60);
    std::vector<samples> z(1, samples(500, 1.0f));
    run(m, z, 500, &clock);
    EXPECT_EQ(m.get_delay_frames(), 5512u);
    ASSERT_TRUE(worker_done());
    std::vector<samples> w(1, samples(12000, 1.0f));
    run(m, w, 500, &clock);
    EXPECT_EQ(m.get_delay_frames(), 11025u);
    EXPECT_EQ(w[0][11024], 0.0f);
    EXPECT_EQ(w[0][11025], 1.0f);
}

TEST(doubler, parameters_and_their_delay_changes) {
    doubler_dsp_fx_module m = make(0, 125, 0, 20);
    m.set_parameter(3, 0.999f);
    EXPECT_EQ(m.get_mode() & doubler_dsp_fx_module::mode_sync, 0u); // only exactly 1 syncs
    m.set_parameter(3, 1.0f);
    EXPECT_EQ(m.get_parameter(3), 1.0f);
    m.set_parameter(0, 0.5f);
    EXPECT_FLOAT_EQ(m.get_delay_ms(), 2500.0f);
    EXPECT_FLOAT_EQ(m.get_parameter(0), 0.5f);
    m.set_parameter(1, 0.25f);
    EXPECT_FLOAT_EQ(m.get_panorama(), -50.0f);
    m.set_parameter(4, 14.0f / 38.0f);
    EXPECT_EQ(m.get_note_index(), 18);
    EXPECT_EQ(m.get_parameter(5), -1.0f);
    doubler_dsp_fx_module wild("", 0, 0, 0, 77, 9000, -300, 150, nullptr);
    EXPECT_EQ(wild.get_note_index(), 38);
    EXPECT_FLOAT_EQ(wild.get_delay_ms(), 5000.0f);
    EXPECT_FLOAT_EQ(wild.get_panorama(), -100.0f);
    EXPECT_FLOAT_EQ(wild.get_mix(), 100.0f);
}

// The view's setter: the same steps as parameter 0, without raising the flag of a new delay
// (the view raises it itself) or the changed flag.
TEST(doubler, the_views_delay_setter) {
    doubler_dsp_fx_module m = make(0, 125, 0, 20);
    const std::pair<float, float> rows[] = {{0.5f, 2500.0f}, {0.02f, 100.0f}, {2.0f, 5000.0f}, {-1.0f, 0.0f},
                                            {std::nanf(""), 0.0f}};
    for (const auto& [x, ms] : rows) {
        m.clear_changed();
        m.set_delay_normalized(x);
        EXPECT_FLOAT_EQ(m.get_delay_ms(), ms) << x;
        EXPECT_FALSE(m.is_changed()) << x;
    }
}

TEST(doubler, channels_past_the_nine_rings_pass_unchanged) {
    doubler_dsp_fx_module m = make(0, 1, 0, 100);
    m.set_sample_rate(44100);
    m.set_channel_info(audio_channel_info(-1, 11));
    std::vector<samples> x(11, noise(500, 0.5, 4));
    const std::vector<samples> before = x;
    run(m, x, 128);
    EXPECT_NE(x[8], before[8]);
    EXPECT_EQ(x[9], before[9]);
    EXPECT_EQ(x[10], before[10]);
}
