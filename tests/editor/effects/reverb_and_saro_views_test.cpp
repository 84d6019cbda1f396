// The reverb panels and the sibling product's volume, delay and reverb: the cube level knob and
// the cube-root size knob, the hf cut's steps, spread on stereo only, the reverb two's resets,
// its switches that send nothing and its model menu; the sibling's volume, its delay's mono row,
// stored link and size, its reverb's wet gain and spread shown everywhere; and the sound.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "controls/option_menu_control.h"
#include "delay_panel_checks.h"
#include "editor/effects/reverb_one_module_edit_view.h"
#include "editor/effects/reverb_two_module_edit_view.h"
#include "editor/effects/saro_delay_module_edit_view.h"
#include "editor/effects/saro_reverb_one_module_edit_view.h"
#include "editor/effects/saro_volume_module_edit_view.h"

namespace {

using namespace effect_test;
using namespace dsp::sampler;
using namespace VST::quendel;
using reverb_rig = effect_view_rig<reverb_one_module_edit_view, reverb_one_dsp_fx_module>;
using reverb_two_rig = effect_view_rig<reverb_two_module_edit_view, reverb_two_dsp_fx_module>;
using saro_volume_rig = effect_view_rig<saro_volume_module_edit_view, saro_volume_dsp_fx_module>;
using saro_delay_rig = effect_view_rig<saro_delay_module_edit_view, saro_delay_dsp_fx_module>;
using saro_reverb_rig = effect_view_rig<saro_reverb_one_module_edit_view, saro_reverb_one_dsp_fx_module>;

// Level and size knobs at their middles, for each reverb panel.
template <class Rig>
void reverb_expect_level_and_size_knobs(Rig& rig) {
    rig.turn(22, 0.5f);
    EXPECT_NEAR(rig.module->get_level().get_db(), -24.8f, 1e-4);
    EXPECT_EQ(rig.text_of(12), "-24.8 dB");
    ASSERT_FALSE(rig.sent().empty());
    EXPECT_EQ(rig.sent().back().item.parameter, 0);
    EXPECT_NEAR(rig.sent().back().item.value, (120.0f - 24.8f) / 120.0f, 1e-5);
    EXPECT_NEAR(rig.control(22)->getValue(), std::pow((120.0 - 24.8) / 120.0, 3.0), 1e-4);
    rig.turn(23, 0.5f);
    EXPECT_FLOAT_EQ(rig.module->get_size().get_ms(), 5350.0f);
    EXPECT_EQ(rig.text_of(13), "5.350 s");
}

// From (Hz, direction) to Hz: 1 Hz below 1200 Hz, 10 Hz from 1210 Hz.
template <class Rig>
void reverb_expect_hf_cut_steps(Rig& rig) {
    const struct {
        double from, direction, to;
    } steps[] = {{1200, 1, 1210}, {1200, -1, 1199}, {1199, 1, 1200}, {1000, 1, 1001}, {1000, -1, 999},
                 {1100, 1, 1101}};
    for (const auto& s : steps) {
        VST::Controls::CVSTControl* d = rig.control(15);
        d->setValue(float((s.from - 200.0) / 19800.0));
        d->step_value(s.direction);
        EXPECT_NEAR(d->getValue() * 19800.0 + 200.0, s.to, 0.01) << s.from << " " << s.direction;
    }
}

TEST(ReverbModuleEditViews, KnobTapersAndSteps) {
    {
        SCOPED_TRACE("reverb");
        reverb_rig rig(new_reverb(), layout_of(1));
        expect_title_strip(rig, 142);
        reverb_expect_level_and_size_knobs(rig);
        reverb_expect_hf_cut_steps(rig);
    }
    {
        SCOPED_TRACE("reverb two");
        reverb_two_rig rig(new_reverb_two(), layout_of(1));
        expect_title_strip(rig, 198);
        reverb_expect_level_and_size_knobs(rig);
        reverb_expect_hf_cut_steps(rig);
    }
    {
        SCOPED_TRACE("sibling reverb");
        saro_reverb_rig rig(new_saro_reverb(), layout_of(1));
        expect_title_strip(rig, 142);
        reverb_expect_level_and_size_knobs(rig);
        reverb_expect_hf_cut_steps(rig);
    }
}

TEST(ReverbModuleEditViews, SpreadShowsOnStereoOnly) {
    reverb_rig mono(new_reverb(), layout_of(0));
    EXPECT_FALSE(mono.control(14)->isVisible() || mono.control(24)->isVisible());
    EXPECT_TRUE(mono.control(12)->isVisible() && mono.control(27)->isVisible());
    reverb_two_rig two(new_reverb_two(), layout_of(0));
    for (int32_t tag : {14, 24, 33}) EXPECT_FALSE(two.control(tag)->isVisible()) << tag;
    for (int32_t tag : {11, 12, 31, 32, 34, 35, 36, 37, 38}) EXPECT_TRUE(two.control(tag)->isVisible()) << tag;
    // A layout change shows them at the next idle pass.
    two.f.chain.set_channel_info(layout_of(1));
    two.idle(2);
    for (int32_t tag : {14, 24, 33}) EXPECT_TRUE(two.control(tag)->isVisible()) << tag;
    // The sibling's reverb shows its spread on every chain.
    saro_reverb_rig saro(new_saro_reverb(), layout_of(0));
    EXPECT_TRUE(saro.control(14)->isVisible() && saro.control(24)->isVisible());
}

TEST(ReverbModuleEditViews, TheReverbTwosResetsSwitchesAndModels) {
    reverb_two_rig rig(new_reverb_two(), layout_of(1));
    const struct {
        int32_t tag;
        const char* text;
    } resets[] = {{32, "-6.0 dB"}, {35, "0.50 Hz"}, {36, "50.0 %"}};
    for (const auto& r : resets) {
        rig.turn(r.tag, 0.1f);
        rig.command_click(r.tag);
        EXPECT_EQ(rig.text_of(r.tag), r.text) << r.tag;
    }
    EXPECT_NEAR(rig.module->get_reflection_level().get_db(), -6.0f, 1e-4);
    EXPECT_FLOAT_EQ(rig.module->get_chorus_frequency(), 0.5f);
    EXPECT_FLOAT_EQ(rig.module->get_chorus_depth(), 50.0f);
    rig.forget_messages();
    const uint8_t flag_before = rig.module->get_update_flag();
    rig.module->set_update_flag(0);
    rig.click(reverb_two_module_edit_view::tag_chorus_switch);
    EXPECT_EQ(rig.module->get_switches(), uint32_t(reverb_two_dsp_fx_module::switch_chorus));
    EXPECT_EQ(rig.control(38)->getValue(), 1.0f);
    EXPECT_TRUE(rig.sent().empty());
    EXPECT_EQ(rig.module->get_update_flag(), 0);
    rig.module->set_update_flag(flag_before);
    rig.click(reverb_two_module_edit_view::tag_reflections_switch);
    EXPECT_EQ(rig.module->get_switches(), 3u);
    // "plate" writes model 8 through the menu's own address.
    ASSERT_TRUE(rig.choose_label(11, "plate"));
    ASSERT_FALSE(rig.f.automation.writes.empty());
    EXPECT_EQ(rig.f.automation.writes.back().first.parameter, 11);
    rig.automate(11, rig.f.automation.writes.back().second);
    EXPECT_EQ(rig.module->get_model(), 8);
}

// Level from 0 to -24.8 dB lowers the tail by as much; the dry/wet bar at 0 passes the input.
TEST(ReverbModuleEditViews, TheLevelAndTheBarAreHeard) {
    const auto tail = [](float knob) {
        reverb_rig rig(new_reverb(), layout_of(1));
        rig.turn(22, knob);
        const auto out = rig.process({test_signal::noise, 0, 0, 0.5}, 24000, 2);
        return rms(out[0], 12000);
    };
    EXPECT_NEAR(decibels(tail(0.5f) / tail(1.0f)), -24.8, 1.0);
    reverb_rig rig(new_reverb(), layout_of(1));
    rig.turn(27, 0.0f);
    EXPECT_FLOAT_EQ(rig.module->get_dry_wet(), 0.0f);
    const std::vector<float> in = generate({test_signal::sine, 440.0, 0, 0.5}, 12000, reverb_rig::rate);
    // Past the mix's 100 ms glide.
    rig.process(std::vector<std::vector<float>>(2, in));
    const auto out = rig.process(std::vector<std::vector<float>>(2, in));
    for (std::size_t i = 0; i < in.size(); i += 97) EXPECT_NEAR(out[0][i], in[i], 1e-5) << i;
}

// ---- the sibling product's three ----------------------------------------------------------------

TEST(SaroModuleEditViews, VolumeAtItsMiddleIsZeroDecibels) {
    saro_volume_rig rig(new_saro_volume(6.0f), layout_of(1));
    expect_title_strip(rig, 65);
    rig.turn(saro_volume_module_edit_view::tag_volume_knob, 0.5f);
    EXPECT_EQ(rig.text_of(saro_volume_module_edit_view::tag_volume_display), "0.0 dB");
    ASSERT_EQ(rig.sent().size(), 1u);
    EXPECT_EQ(rig.sent()[0].item.parameter, 0);
    EXPECT_FLOAT_EQ(rig.sent()[0].item.value, 0.5f);
    // +6 dB doubles the level.
    rig.turn(saro_volume_module_edit_view::tag_volume_display, 18.0f / 24.0f);
    const std::vector<float> in = generate({test_signal::sine, 440.0, 0, 0.25}, 24000, saro_volume_rig::rate);
    rig.process(std::vector<std::vector<float>>(2, in));
    const auto out = rig.process(std::vector<std::vector<float>>(2, in));
    EXPECT_NEAR(rms(out[0]) / rms(in), 2.0, 0.01);
}

TEST(SaroModuleEditViews, TheDelaysRowsLinkAndSize) {
    {
        SCOPED_TRACE("mono");
        saro_delay_rig rig(new_saro_delay(), audio_channel_info(0));
        std::set<int32_t> shown;
        for (VST::Controls::CVSTControl* c : rig.view->get_controls())
            if (c->isVisible()) shown.insert(c->getTag());
        EXPECT_EQ(shown, (std::set<int32_t>{0, 1, 2, 15, 20, 21, 23, 24, 25, 26}));
        int32_t i = 0;
        for (int32_t tag : {21, 23, 24}) {
            rig.turn(tag, 0.4f);
            EXPECT_EQ(rig.sent().back().item.parameter, 8 + i++) << tag;
        }
    }
    saro_delay_rig rig(new_saro_delay(saro_delay_dsp_fx_module::mode_link), layout_of(1));
    rig.turn(saro_delay_module_edit_view::tag_right_feedback, 0.7f);
    EXPECT_FLOAT_EQ(rig.module->get_feedback_left(), 70.0f);
    EXPECT_FLOAT_EQ(rig.module->get_feedback_right(), 70.0f);
    ASSERT_EQ(rig.sent().size(), 1u);
    EXPECT_EQ(rig.sent()[0].item.parameter, 5);
    rig.forget_messages();
    rig.turn(saro_delay_module_edit_view::tag_size, 0.5f);
    EXPECT_FLOAT_EQ(rig.module->get_size(), 9.0f);
    EXPECT_EQ(rig.sent().back().item.parameter, 12);
    EXPECT_FLOAT_EQ(rig.sent().back().item.value, 8.0f / 15.0f);
    rig.turn(saro_delay_module_edit_view::tag_size, 2.0f);
    EXPECT_FLOAT_EQ(rig.module->get_size(), 16.0f);
    for (const auto& [tag, ms] : {std::pair{11, 250.0f}, std::pair{16, 500.0f}}) {
        rig.module->set_mode(0);
        rig.turn(tag, 0.9f);
        rig.command_click(tag);
        EXPECT_NEAR(tag == 11 ? rig.module->get_delay_left() : rig.module->get_delay_right(), ms, 0.05f) << tag;
    }
    EXPECT_EQ(rig.text_of(14), "100 L");
    EXPECT_EQ(rig.text_of(19), "100 R");
}

TEST(SaroModuleEditViews, TheReverbsWetGain) {
    saro_reverb_rig rig(new_saro_reverb(), layout_of(1));
    rig.turn(saro_reverb_one_module_edit_view::tag_wet_display, 0.5f);
    rig.turn(saro_reverb_one_module_edit_view::tag_level_display, 1.0f);
    EXPECT_FLOAT_EQ(rig.module->wet_gain(), 0.025f);
    rig.turn(saro_reverb_one_module_edit_view::tag_level_display, 114.0f / 120.0f);
    EXPECT_NEAR(rig.module->wet_gain(), 0.0125f, 1e-4);
    rig.turn(saro_reverb_one_module_edit_view::tag_level_knob, 0.5f);
    EXPECT_NEAR(rig.module->get_level().get_db(), -24.8f, 1e-4);
}

} // namespace
