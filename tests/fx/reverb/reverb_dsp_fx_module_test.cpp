// The reverb and the reverb two: start values, parameters and setters, the mix law, the
// equality of the two with the reverb two's extras off, the early reflections' taps, the
// chorus and the modulation destinations.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "fx/core/test_modifiers.h"
#include "fx/reverb/reverb_dsp_fx_module.h"
#include "reverb_test_support.h"

using namespace dsp::sampler;
using dsp::modifier::line_modifier;
using reverb_test::samples;

namespace {

std::unique_ptr<reverb_two_dsp_fx_module> two(uint32_t switches, int32_t reflection_model = 1,
                                              float reflection_pre_delay = 10.0f) {
    return std::make_unique<reverb_two_dsp_fx_module>(" 1", 0, 2, 3, reflection_model, switches, -6.0f, 2500.0f,
                                                      60.0f, 9000.0f, 12.0f, 70.0f, 0.0f, 100.0f,
                                                      reflection_pre_delay, 0.5f, 50.0f);
}

std::unique_ptr<reverb_one_dsp_fx_module> one() {
    return std::make_unique<reverb_one_dsp_fx_module>(" 1", 0, 2, 3, -6.0f, 2500.0f, 60.0f, 9000.0f, 12.0f, 70.0f);
}

} // namespace

TEST(reverb, built_from_the_insert_menus_start_values) {
    auto r = reverb_one_dsp_fx_module::create_default();
    auto t = reverb_two_dsp_fx_module::create_default();
    EXPECT_EQ(r->get_instance_name(), "reverb");
    EXPECT_EQ(t->get_instance_name(), "reverb two");
    for (dsp_fx_module* m : {static_cast<dsp_fx_module*>(r.get()), static_cast<dsp_fx_module*>(t.get())}) {
        EXPECT_EQ(m->get_id(), 0);
        EXPECT_EQ(m->get_flags(), 2u);
    }
    // Normalised values of parameters 0..5 (and the model) in both.
    const float shared[] = {1.0f, 3600.0f / 39600.0f, 1.0f, 1.0f, 20.0f / 300.0f, 1.0f};
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(r->get_parameter(i), shared[i]) << i;
        EXPECT_FLOAT_EQ(t->get_parameter(i), shared[i]) << i;
    }
    EXPECT_EQ(r->get_parameter(6), 0.0f);
    const float extra[] = {1.0f, 1.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f}; // 6..12
    for (int32_t i = 6; i < 13; ++i) EXPECT_FLOAT_EQ(t->get_parameter(i), extra[i - 6]) << i;
    EXPECT_EQ(t->get_switches(), 0u);
    EXPECT_FLOAT_EQ(t->get_level_ramp().get_current(), 1.0f);
    EXPECT_FLOAT_EQ(t->get_mix_ramp().get_current(), 1.0f);
    EXPECT_FLOAT_EQ(t->get_reflection_ramp().get_current(), 20.0f);
    EXPECT_EQ(r->get_parameter(7), -1.0f);
    EXPECT_EQ(t->get_parameter(13), -1.0f);
    EXPECT_STREQ(t->get_short_name(), "reverb 2");
    EXPECT_STREQ(t->get_parameter_short_name(8), "refl. pre delay");
    EXPECT_STREQ(r->get_parameter_name(5), "dry wet");
}

TEST(reverb, parameters_setters_and_models) {
    struct row {
        int32_t index;
        float set;
        float get;
    };
    const row shared[] = {{0, 0.5f, 0.5f},      {1, 0.125f, 0.125f}, {2, 0.3333f, 0.333f}, {3, 0.25f, 0.25f},
                          {4, 0.5f, 0.5f},      {5, 0.4567f, 0.457f}};
    const row two_only[] = {{6, 0.95f, 0.95f}, {7, 0.123f, 0.123f}, {8, 0.2f, 0.2f},      {9, 0.456f, 0.46f},
                            {10, 0.7777f, 0.778f}, {11, 0.6f, 0.625f}, {12, 0.6f, 0.5f}};
    auto r = one();
    auto t = two(0);
    for (const row& w : shared)
        for (reverb_base_dsp_fx_module* m : {static_cast<reverb_base_dsp_fx_module*>(r.get()),
                                             static_cast<reverb_base_dsp_fx_module*>(t.get())}) {
            m->set_update_flag(0);
            m->clear_changed();
            m->set_parameter(w.index, w.set);
            EXPECT_NEAR(m->get_parameter(w.index), w.get, 1e-5f) << w.index;
            EXPECT_EQ(m->get_update_flag(), 1) << w.index;
            EXPECT_TRUE(m->is_changed()) << w.index;
        }
    for (const row& w : two_only) {
        t->set_update_flag(0);
        t->set_parameter(w.index, w.set);
        EXPECT_NEAR(t->get_parameter(w.index), w.get, 1e-5f) << w.index;
        EXPECT_EQ(t->get_update_flag(), 1) << w.index;
    }
    r->set_parameter(6, 0.6f);
    EXPECT_EQ(r->get_model(), 5);
    EXPECT_EQ(t->get_model(), 5);
    EXPECT_EQ(t->get_reflection_model(), 2);
    // The ramp targets set with the level, the mix and the reflection level.
    EXPECT_EQ(t->get_level().get_db(), -60.0f);
    EXPECT_FLOAT_EQ(t->get_level_ramp().get_pending_target(), std::exp2(-10.0f));
    EXPECT_FLOAT_EQ(t->get_mix_ramp().get_pending_target(), 0.457f);
    EXPECT_FLOAT_EQ(t->get_reflection_level().get_db(), -6.0f);
    EXPECT_FLOAT_EQ(t->get_reflection_ramp().get_pending_target(), 0.5f * 20.0f);
    EXPECT_FLOAT_EQ(t->get_hf_cut(), 5150.0f);
    EXPECT_FLOAT_EQ(t->get_pre_delay().get_ms(), 150.0f);

    // The views' setters: clamped control values, their steps, the recompute flag.
    struct setter_row {
        void (reverb_two_dsp_fx_module::*set)(float) noexcept;
        float x;
        float (reverb_two_dsp_fx_module::*get)() const noexcept;
        float expect;
    };
    using R2 = reverb_two_dsp_fx_module;
    const setter_row setters[] = {
        {&R2::set_spread_normalized, 0.12345f, &R2::get_spread, 12.3f},
        {&R2::set_spread_normalized, 7.0f, &R2::get_spread, 100.0f},
        {&R2::set_hf_cut_normalized, NAN, &R2::get_hf_cut, 200.0f},
        {&R2::set_hf_cut_normalized, 0.5f, &R2::get_hf_cut, 10100.0f},
        {&R2::set_reflection_spread_normalized, 0.5f, &R2::get_reflection_spread, 50.0f},
        {&R2::set_chorus_frequency_normalized, 0.333f, &R2::get_chorus_frequency, 0.33f},
        {&R2::set_chorus_frequency_normalized, -1.0f, &R2::get_chorus_frequency, 0.0f},
        {&R2::set_chorus_depth_normalized, 0.0004f, &R2::get_chorus_depth, 0.0f},
        {&R2::set_chorus_depth_normalized, 0.0005f, &R2::get_chorus_depth, 0.1f},
        {&R2::set_dry_wet_normalized, NAN, &R2::get_dry_wet, 0.0f},
    };
    for (const setter_row& s : setters) {
        t->set_update_flag(0);
        (t.get()->*s.set)(s.x);
        EXPECT_FLOAT_EQ((t.get()->*s.get)(), s.expect) << s.x;
        EXPECT_EQ(t->get_update_flag(), 1);
    }
    EXPECT_EQ(t->get_mix_ramp().get_pending_target(), 0.0f);

    // Stored models outside their tables are clamped; the switch word is kept as written.
    reverb_two_dsp_fx_module wild(" 1", 0, 2, -4, 9, 0xffu, 0, 4000, 100, 20000, 20, 100, 0, 100, 0, 0.5f, 50);
    EXPECT_EQ(wild.get_model(), 0);
    EXPECT_EQ(wild.get_reflection_model(), 4);
    EXPECT_EQ(wild.get_switches(), 0xffu);
}

TEST(reverb, the_mix_law_passes_the_input_at_dry_wet_0) {
    auto t = two(3);
    t->set_dry_wet_normalized(0.0f);
    reverb_test::prepare(*t, 44100, 2);
    // Let the mix glide to 0 first.
    auto settle = reverb_test::noise(2, 8192);
    reverb_test::run(*t, settle);
    auto x = reverb_test::noise(2, 2048);
    const auto before = x;
    reverb_test::run(*t, x);
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < x[c].size(); ++i) ASSERT_EQ(x[c][i], before[c][i] + 1e-20f) << c << " " << i;
}

TEST(reverb, the_reverb_two_without_extras_is_the_reverb_bit_for_bit) {
    for (int32_t channels : {1, 2, 5}) {
        auto r = one();
        auto t = two(0);
        reverb_test::prepare(*r, 48000, channels);
        reverb_test::prepare(*t, 48000, channels);
        for (int pass = 0; pass < 3; ++pass) {
            // Changes between passes: both glide and recompute the same way.
            const float v = 0.2f + 0.3f * float(pass);
            for (int32_t i : {0, 1, 2, 3, 4, 5}) {
                r->set_parameter(i, v);
                t->set_parameter(i, v);
            }
            r->set_parameter(6, v);
            t->set_parameter(11, v);
            auto a = reverb_test::noise(std::size_t(channels), 5000);
            auto b = a;
            reverb_test::run(*r, a, 300);
            reverb_test::run(*t, b, 300);
            ASSERT_EQ(a, b) << channels << " pass " << pass;
        }
    }
}

TEST(reverb, early_reflections_show_the_models_taps_after_the_pre_delay) {
    // Dry wet 100 and 0 dB reflections: the reflections come out at unity gain, so the
    // difference between the module with them and without them is the room's answer to the
    // taps, which a room of our own, fed the taps by hand, reproduces.
    const float rate = 44100.0f, pre_ms = 10.0f;
    for (int32_t model : {1, 3}) {
        auto with = two(1, model, pre_ms);
        auto without = two(0, model, pre_ms);
        for (auto* m : {with.get(), without.get()}) {
            m->set_dry_wet_normalized(1.0f);
            m->set_reflection_spread_normalized(1.0f);
        }
        // The constructors gave mix 0.7: glide both to 1 on silence first.
        auto a = reverb_test::impulse(2, 12000, 0, 0.0f);
        auto b = a;
        reverb_test::prepare(*with, rate, 2);
        reverb_test::prepare(*without, rate, 2);
        reverb_test::run(*with, a);
        reverb_test::run(*without, b);
        with->reset();
        without->reset();

        a = reverb_test::impulse(2, 6000, 0, 2.0f); // the mono sum is 1
        b = a;
        reverb_test::run(*with, a);
        reverb_test::run(*without, b);

        const early_reflections::tap_row& taps = *early_reflections::taps_of(model);
        std::vector<float> in_l(6000, 0.0f), in_r(6000, 0.0f), out_l(6000), out_r(6000);
        for (const auto& tap : taps) {
            const auto d = std::size_t(early_reflections::tap_frames(pre_ms, tap.ms, rate));
            (tap.side < 0 ? in_l : in_r)[d] += 0.7f * std::sqrt(2.0f) * tap.weight;
        }
        CDSPModule_Figure8reverb room;
        early_reflections::configure_room(room, rate);
        room.clear();
        room.process(in_l.data(), in_r.data(), out_l.data(), out_r.data(), 6000);

        const auto first = std::size_t(early_reflections::tap_frames(pre_ms, taps[0].ms, rate));
        EXPECT_EQ(first, std::size_t(std::round((pre_ms + taps[0].ms) * rate / 1000.0f)));
        for (std::size_t i = 0; i < 6000; ++i) {
            ASSERT_NEAR(a[0][i] - b[0][i], out_l[i], 2e-5f) << model << " frame " << i;
            ASSERT_NEAR(a[1][i] - b[1][i], out_r[i], 2e-5f) << model << " frame " << i;
        }
        EXPECT_LT(std::fabs(a[0][first - 1] - b[0][first - 1]), 1e-6f);
        EXPECT_GT(std::fabs(a[0][first] - b[0][first]), 0.1f);
    }
}

TEST(reverb, reflection_model_none_and_the_chorus) {
    // Model "none" has no taps: the switch alone adds nothing but the room's tiny offset.
    auto none = two(1, 0);
    auto plain = two(0, 0);
    auto x = reverb_test::noise(2, 3000);
    auto y = x;
    reverb_test::prepare(*none, 44100, 2);
    reverb_test::prepare(*plain, 44100, 2);
    reverb_test::run(*none, x);
    reverb_test::run(*plain, y);
    for (std::size_t i = 0; i < 3000; ++i) ASSERT_NEAR(x[0][i], y[0][i], 1e-6f) << i;

    // The chorus moves the tails: the output differs, stays finite and keeps its level.
    auto chorus = two(2);
    auto still = two(0);
    chorus->set_chorus_frequency_normalized(1.0f);
    chorus->set_chorus_depth_normalized(1.0f);
    x = reverb_test::noise(2, 20000);
    y = x;
    reverb_test::prepare(*chorus, 44100, 2);
    reverb_test::prepare(*still, 44100, 2);
    reverb_test::run(*chorus, x);
    reverb_test::run(*still, y);
    double ex = 0, ey = 0, diff = 0;
    for (std::size_t i = 10000; i < 20000; ++i) {
        ASSERT_TRUE(std::isfinite(x[1][i]));
        ex += double(x[1][i]) * x[1][i];
        ey += double(y[1][i]) * y[1][i];
        diff += std::fabs(double(x[1][i]) - y[1][i]);
    }
    EXPECT_GT(diff, 1.0);
    EXPECT_NEAR(ex / ey, 1.0, 0.3);
}

TEST(reverb, modulation_destinations_and_modulated_level_and_model) {
    auto r = one();
    auto t = two(0);
    struct row {
        dsp_fx_module* m;
        int32_t index;
        int32_t destination;
    };
    const row rows[] = {{r.get(), 0, 90}, {r.get(), 6, 91}, {r.get(), 1, 0}, {t.get(), 0, 88},
                        {t.get(), 11, 89}, {t.get(), 6, 0},  {t.get(), 12, 0}};
    for (const row& w : rows) {
        EXPECT_EQ(w.m->get_modulation_target(w.index), w.destination) << w.index;
        EXPECT_EQ(w.m->is_modulation_target(w.index), w.destination != 0) << w.index;
    }

    // A constant -0.5 on the level position is 60 dB less; +0.25 on the model is two models on.
    auto modulated = one();
    modulated->add_modifier(0, std::make_unique<line_modifier>(dsp::modifier::status_constant, -0.5f));
    modulated->add_modifier(6, std::make_unique<line_modifier>(dsp::modifier::status_constant, 0.25f));
    auto reference = std::make_unique<reverb_one_dsp_fx_module>(" 1", 0, 2, 5, -66.0f, 2500.0f, 60.0f, 9000.0f,
                                                                12.0f, 70.0f);
    reverb_test::prepare(*modulated, 44100, 2);
    reverb_test::prepare(*reference, 44100, 2);
    auto x = reverb_test::noise(2, 4000);
    auto y = x;
    reverb_test::run(*modulated, x);
    reverb_test::run(*reference, y);
    for (std::size_t i = 0; i < 4000; ++i) ASSERT_NEAR(x[0][i], y[0][i], 1e-6f + 1e-5f * std::fabs(y[0][i])) << i;
}
