// One microphone channel: its models, the glided delay and the small-signal gain.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "amp_test_support.h"
#include "fx/amp/mic_channel.h"

using namespace dsp::sampler;

TEST(mic_channel, a_new_channel_and_its_models) {
    mic_channel m;
    EXPECT_EQ(m.model(), 0);
    EXPECT_EQ(m.line().allocated(), 2048);
    EXPECT_EQ(m.line().tap_delay(0), 1.0f);
    struct row {
        int32_t model;
        double a_frequency, d_bandwidth;
        float drive, makeup;
    };
    const row rows[] = {{0, 1200, 1.3, 0.25f, 19}, {1, 1300, 0.25, 0.5f, 8.9f}, {2, 1100, 0.2, 0.5f, 10}};
    for (const row& r : rows) {
        m.set_model(r.model);
        EXPECT_EQ(m.model(), r.model);
        EXPECT_EQ(m.section(0).kind(), amp_biquad::band_pass);
        EXPECT_EQ(m.section(0).frequency(), r.a_frequency);
        EXPECT_EQ(m.section(3).q(), r.d_bandwidth);
        EXPECT_EQ(m.drive(), r.drive);
        EXPECT_EQ(m.makeup(), r.makeup);
    }
    m.set_model(3);
    EXPECT_EQ(m.model(), 2) << "no model 3";
}

TEST(mic_channel, rate_sizes_the_delay_and_redesigns) {
    for (float rate : {44100.0f, 96000.0f, 192000.0f}) {
        mic_channel m;
        m.set_model(1);
        m.set_rate(rate);
        EXPECT_GE(m.line().length(), int32_t(0.025 * rate) + 1) << rate;
        EXPECT_EQ(m.section(2).rate(), double(rate));
        EXPECT_EQ(m.section(2).frequency(), 5800.0);
        const int32_t size = m.line().allocated();
        m.set_delay_ms(25.0f);
        EXPECT_EQ(m.line().allocated(), size) << "25 ms never grows the line";
        EXPECT_FLOAT_EQ(m.line().tap_delay(0), 0.025f * rate);
        m.set_delay_ms(0.0f);
        EXPECT_EQ(m.line().tap_delay(0), 1.0f) << "at least one sample";
    }
}

TEST(mic_channel, a_delay_jump_glides) {
    mic_channel m;
    m.set_rate(44100.0f);
    m.set_delay_ms(0.0f);
    std::vector<float> x = amp_test::noise(4410, 0.1f), y(4410);
    m.process(x.data(), y.data(), 4410);
    m.set_delay_ms(25.0f);
    const double target = m.line().tap_delay(0);
    double last = m.glided_delay();
    double largest_step = 0;
    for (int i = 0; i < 4410; ++i) {
        m.process(x.data() + i, y.data() + i, 1);
        const double step = m.glided_delay() - last;
        EXPECT_GE(step, 0.0) << i;
        largest_step = std::max(largest_step, step);
        last = m.glided_delay();
    }
    // The 100 Hz smoother moves by at most its coefficient times the distance each sample.
    EXPECT_LT(largest_step, 0.03 * target);
    EXPECT_NEAR(last, target, 1e-3 * target);
}

TEST(mic_channel, model_zero_small_signal_gain) {
    // 0.25 / 16 before the clipper (slope 2 at 0) and 19 x 8 after it: 4.75 in all.
    mic_channel m;
    EXPECT_FLOAT_EQ(m.drive() / 16.0f * 2.0f * m.makeup() * 8.0f, 4.75f);
    // Small signals are linear through it: twice the input, twice the output.
    std::vector<float> x = amp_test::noise(1024, 1e-4f), y1(1024), x2(1024), y2(1024);
    for (std::size_t i = 0; i < x.size(); ++i) x2[i] = 2.0f * x[i];
    m.process(x.data(), y1.data(), 1024);
    m.reset();
    m.process(x2.data(), y2.data(), 1024);
    for (std::size_t i = 0; i < 1024; ++i) ASSERT_NEAR(y2[i], 2.0f * y1[i], 1e-3f * std::fabs(y1[i]) + 1e-9f) << i;
}
