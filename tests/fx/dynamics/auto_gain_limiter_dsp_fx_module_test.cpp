#include "fx/dynamics/auto_gain_limiter_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <cmath>

#include "dynamics_test_support.h"

using namespace dsp::sampler;
using namespace dynamics_test;

namespace {

auto_gain_limiter_dsp_fx_module make(float input_db, float threshold_db, float release = 100, float knee = 50) {
    return auto_gain_limiter_dsp_fx_module("", 0, 0, {input_db, threshold_db, release, knee});
}

} // namespace

TEST(auto_gain_limiter, at_zero_db_the_output_is_the_gained_input_delayed) {
    struct {
        float rate;
        uint32_t delay;
    } const cases[] = {{44100, 44}, {48000, 48}, {800, 1}};
    for (const auto& c : cases) {
        auto m = make(6, 0);
        m.set_sample_rate(c.rate);
        const samples x = sine(std::size_t(c.rate), 50, c.rate, 3.0); // far above full scale
        const samples y = run_mono(m, x);
        EXPECT_EQ(m.get_delay(), c.delay);
        for (uint32_t k = 0; k <= 1024; ++k) ASSERT_EQ(m.get_gain_table()[k], 1.0f);
        EXPECT_EQ(m.get_gain_table()[1025], 0.0f);
        const float gi = float(db_gain(6));
        for (std::size_t i = x.size() / 2; i < x.size(); ++i) ASSERT_NEAR(y[i], x[i - c.delay] * gi, 2e-5f * (1 + std::fabs(y[i]))) << i;
    }
}

TEST(auto_gain_limiter, makeup_gain_and_limiting) {
    auto m = make(0, -18);
    // Well below the threshold: 8 times louder.
    const samples quiet = run_mono(m, samples(44100, 0.01f));
    EXPECT_NEAR(quiet.back(), 0.08f, 1e-4f);
    EXPECT_LT(m.get_gain_table()[1024], 0.2f);
    // Above full scale: the last entry, no further reduction.
    const samples loud = run_mono(m, samples(44100, 2.0f));
    EXPECT_NEAR(loud.back(), 2.0f * 8 * m.get_gain_table()[1024], 1e-4f);
}

TEST(auto_gain_limiter, cached_table_sounds_like_one_built_every_block) {
    auto cached = make(3, -9, 80, 20);
    auto every = make(3, -9, 80, 20);
    every.set_rebuild_every_block(true);
    const samples x = noise(8000, 1.5, 11);
    samples a(x.begin(), x.begin() + 2000), b = a;
    EXPECT_EQ(run_mono(cached, a), run_mono(every, b));
    // Threshold, knee and rate change between blocks: the cache follows all three.
    for (auto* m : {&cached, &every}) m->threshold().set(-14);
    a.assign(x.begin() + 2000, x.begin() + 4000), b = a;
    EXPECT_EQ(run_mono(cached, a), run_mono(every, b));
    for (auto* m : {&cached, &every}) m->soft_knee().set(90);
    a.assign(x.begin() + 4000, x.begin() + 6000), b = a;
    EXPECT_EQ(run_mono(cached, a), run_mono(every, b));
    for (auto* m : {&cached, &every}) m->set_sample_rate(96000);
    a.assign(x.begin() + 6000, x.end()), b = a;
    EXPECT_EQ(run_mono(cached, a), run_mono(every, b));
    for (uint32_t k = 0; k < 1026; ++k) ASSERT_EQ(cached.get_gain_table()[k], every.get_gain_table()[k]);
}

TEST(auto_gain_limiter, exposes_no_parameters) {
    auto m = make(0, -6);
    EXPECT_EQ(m.get_parameter_count(), 0);
    for (int32_t i : {-1, 0, 3}) EXPECT_EQ(m.get_parameter(i), -1.0f);
    m.clear_changed();
    m.set_parameter(1, 0.0f);
    EXPECT_FALSE(m.is_changed());
    EXPECT_EQ(m.threshold().get_db(), -6.0f);
    std::vector<samples> x{samples(512, 0.5f), samples(512, 0.25f)};
    run(m, x);
    EXPECT_FLOAT_EQ(m.get_max_level(), m.get_meter(auto_gain_limiter_dsp_fx_module::output_bank, 0).get_maximum());
    EXPECT_GT(m.get_max_level(), 0.0f);
    m.reset_max_levels();
    EXPECT_EQ(m.get_max_level(), 0.0f);
}
