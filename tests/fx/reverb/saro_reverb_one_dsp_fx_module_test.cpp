// The Saro reverb one: parameters and models, the dry and wet paths, channel counts, the
// pre-delay cut and high rates.
#include <gtest/gtest.h>

#include <cmath>

#include "fx/reverb/saro_reverb_one_dsp_fx_module.h"
#include "reverb_test_support.h"

using namespace dsp::sampler;
using reverb_test::samples;

namespace {

std::unique_ptr<saro_reverb_one_dsp_fx_module> module(int32_t model, float dry, float wet, float spread = 100.0f) {
    return std::make_unique<saro_reverb_one_dsp_fx_module>(" 1", 0, 2, model, 0.0f, 4000.0f, spread, 20000.0f, 20.0f,
                                                           dry, wet);
}

} // namespace

TEST(saro_reverb_one, the_layer_import_module_and_clamped_construction) {
    auto m = saro_reverb_one_dsp_fx_module::create_for_layer_import();
    EXPECT_EQ(m->get_instance_name(), "reverb");
    EXPECT_EQ(m->get_id(), -7);
    EXPECT_EQ(m->get_flags(), 11u);
    EXPECT_TRUE(m->is_bypassed());
    EXPECT_EQ(m->get_model(), 0);
    EXPECT_EQ(m->get_level().get_db(), 0.0f);
    EXPECT_EQ(m->get_size().get_ms(), 4000.0f);
    EXPECT_EQ(m->get_pre_delay().get_ms(), 20.0f);
    EXPECT_EQ(m->get_dry(), 100.0f);
    EXPECT_EQ(m->get_wet(), 25.0f);
    EXPECT_FLOAT_EQ(m->get_wet_ramp().get_current(), 0.25f * 0.05f);
    EXPECT_EQ(m->get_dry_ramp().get_length(), 1764u);
    EXPECT_TRUE(m->get_recalculate());
    EXPECT_STREQ(m->get_name(), "reverb one");
    EXPECT_STREQ(m->get_short_name(), "reverb");

    saro_reverb_one_dsp_fx_module wild(" 1", 0, 2, 12, 30.0f, 10.0f, 300.0f, 5.0f, 900.0f, -1.0f, NAN);
    EXPECT_EQ(wild.get_model(), 8) << "a stored model outside 0..8 is clamped";
    EXPECT_EQ(wild.get_level().get_db(), 0.0f);
    EXPECT_EQ(wild.get_size().get_ms(), 400.0f);
    EXPECT_EQ(wild.get_spread(), 100.0f);
    EXPECT_EQ(wild.get_hf_cut(), 200.0f);
    EXPECT_EQ(wild.get_pre_delay().get_ms(), 300.0f);
    EXPECT_EQ(wild.get_dry(), 0.0f);
    EXPECT_EQ(wild.get_wet(), 0.0f);
}

TEST(saro_reverb_one, parameters_and_models) {
    struct row {
        int32_t index;
        float set;
        float get; // what get_parameter answers afterwards
    };
    const row rows[] = {
        {0, 0.5f, 0.5f},               // -60 dB
        {1, 0.25f, 0.25f},             // 400 + 9900 ms
        {2, 0.3333f, 0.333f},          // 33.3 %
        {3, 0.5f, 0.5f},               // 10100 Hz
        {4, 1.0f, 1.0f},               // 300 ms
        {5, 0.42f, 0.42f},             // wet
        {6, 0.77f, 0.77f},             // dry
        {8, 0.5f, -1.0f},              // no such parameter
    };
    auto m = module(0, 100, 25);
    for (const row& r : rows) {
        m->clear_changed();
        m->set_recalculate(false);
        m->set_parameter(r.index, r.set);
        EXPECT_NEAR(m->get_parameter(r.index), r.get, 1e-5f) << r.index;
        EXPECT_TRUE(m->is_changed()) << r.index;
        EXPECT_EQ(m->get_recalculate(), r.index < 8) << r.index;
    }
    EXPECT_EQ(m->get_level().get_db(), -60.0f);
    EXPECT_FLOAT_EQ(m->get_wet_ramp().get_pending_target(), 0.42f * 0.05f * std::exp2(-10.0f));
    EXPECT_FLOAT_EQ(m->get_dry_ramp().get_pending_target(), 0.77f);
    EXPECT_STREQ(m->get_parameter_name(7), "model");

    // Parameter 7 applies the model: its decay and pre-delay, spread 100, hf cut 20000.
    struct model_row {
        float value;
        int32_t model;
        float size_ms, pre_delay_ms;
    };
    const model_row models[] = {{0.0f, 0, 4000, 20}, {0.5f, 4, 7500, 70}, {0.875f, 7, 1100, 2}, {1.0f, 8, 2100, 5}};
    for (const model_row& r : models) {
        m->set_parameter(2, 0.1f);
        m->set_parameter(3, 0.1f);
        m->set_parameter(7, r.value);
        EXPECT_EQ(m->get_model(), r.model);
        EXPECT_EQ(m->get_parameter(7), float(r.model) / 8.0f);
        EXPECT_EQ(m->get_size().get_ms(), r.size_ms);
        EXPECT_EQ(m->get_pre_delay().get_ms(), r.pre_delay_ms);
        EXPECT_EQ(m->get_spread(), 100.0f);
        EXPECT_EQ(m->get_hf_cut(), 20000.0f);
    }
    // A model outside the table is stored clamped and applies nothing.
    m->set_parameter(1, 0.0f);
    m->apply_model(11);
    EXPECT_EQ(m->get_model(), 8);
    EXPECT_EQ(m->get_size().get_ms(), 400.0f);
}

TEST(saro_reverb_one, wet_0_and_dry_100_pass_the_input) {
    for (int32_t channels : {1, 2, 6}) {
        auto m = module(3, 100, 0);
        reverb_test::prepare(*m, 48000, channels);
        auto x = reverb_test::noise(std::size_t(channels), 3000);
        const auto before = x;
        reverb_test::run(*m, x);
        for (std::size_t c = 0; c < x.size(); ++c)
            for (std::size_t i = 0; i < x[c].size(); ++i) ASSERT_EQ(x[c][i], before[c][i] + 1e-20f) << c << " " << i;
    }
}

TEST(saro_reverb_one, a_mono_chain_hears_the_left_tail_and_a_stereo_one_spreads_it) {
    // Dry 0: the output is the reverb alone. The same input on both stereo channels gives the
    // mono chain's sum; with spread 100 the stereo left is 0.7 sqrt 2 times the mono output.
    auto mono = module(0, 0, 100);
    auto stereo = module(0, 0, 100);
    reverb_test::prepare(*mono, 44100, 1);
    reverb_test::prepare(*stereo, 44100, 2);
    auto x = reverb_test::noise(1, 4000);
    std::vector<samples> m1 = x;
    std::vector<samples> s2 = {x[0], x[0]};
    reverb_test::run(*mono, m1);
    reverb_test::run(*stereo, s2);
    const float e = 0.7f * std::sqrt(2.0f);
    double energy = 0, right_gap = 0;
    for (std::size_t i = 0; i < 4000; ++i) {
        ASSERT_NEAR(s2[0][i], e * m1[0][i], 1e-5f + 1e-4f * std::fabs(s2[0][i])) << i;
        energy += double(m1[0][i]) * m1[0][i];
        right_gap += std::fabs(double(s2[1][i]) - e * m1[0][i]);
    }
    EXPECT_GT(energy, 1e-4);
    EXPECT_GT(right_gap, 1e-2) << "the right channel has the right tail";
}

TEST(saro_reverb_one, channels_beyond_nine_pass_unchanged) {
    auto m = module(5, 80, 60);
    reverb_test::prepare(*m, 44100, 11);
    ASSERT_EQ(m->get_channel_info().get_channel_count(), 11);
    auto x = reverb_test::noise(11, 1500);
    const auto before = x;
    reverb_test::run(*m, x);
    for (std::size_t c = 0; c < 11; ++c) {
        bool changed = false;
        for (std::size_t i = 0; i < 1500; ++i) changed = changed || x[c][i] != before[c][i];
        EXPECT_EQ(changed, c < 9) << c;
    }
}

TEST(saro_reverb_one, pre_delay_is_cut_to_30000_frames) {
    auto m = module(0, 0, 100);
    m->set_parameter(4, 1.0f); // 300 ms
    reverb_test::prepare(*m, 192000, 1);
    EXPECT_EQ(m->get_pre_delay().get_frames(), 57600u);
    // First reverb sample: the pre-delay plus the shortest comb at this rate.
    auto x = reverb_test::impulse(1, 34000, 0, 2.0f);
    reverb_test::run(*m, x, 1024);
    EXPECT_EQ(reverb_test::first_above(x[0], 1e-6f), 30000u + m->get_network().comb_length(0));
}

TEST(saro_reverb_one, runs_at_384000_hz_without_writing_past_a_line) {
    auto m = module(4, 50, 100);
    m->set_parameter(1, 1.0f);
    m->set_parameter(4, 1.0f);
    reverb_test::prepare(*m, 384000, 9);
    auto x = reverb_test::noise(9, 40000);
    reverb_test::run(*m, x, 4096);
    for (const samples& c : x)
        for (float v : c) ASSERT_TRUE(std::isfinite(v));
}

TEST(saro_reverb_one, the_wet_gain_glides_over_a_tenth_of_a_second) {
    auto m = module(0, 100, 0);
    reverb_test::prepare(*m, 48000, 2);
    m->set_wet_mix(1.0f);
    EXPECT_FLOAT_EQ(m->get_wet_ramp().get_pending_target(), 0.05f);
    auto x = reverb_test::noise(2, 2400);
    reverb_test::run(*m, x);
    EXPECT_EQ(m->get_wet_ramp().get_length(), 4800u);
    EXPECT_EQ(m->get_wet_ramp().get_frames_left(), 2400u);
    EXPECT_NEAR(m->get_wet_ramp().get_current(), 0.025f, 1e-6f);
}
