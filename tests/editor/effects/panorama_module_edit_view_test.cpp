// The panorama panel: balance, spread, amount and rate pairs, the sync swap of the rate for the
// note-value menu, the on/off button by channel count, presets and automation, and the sound of
// a full-left balance.
#include "editor/effects/panorama_module_edit_view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "controls/automated_menus.h"
#include "controls/automation_option_menu.h"
#include "effect_view_rig.h"

namespace {

using namespace effect_test;
using dsp::sampler::audio_channel_info;
using dsp::sampler::panorama_dsp_fx_module;
using VST::quendel::panorama_module_edit_view;
using panorama_rig = effect_view_rig<panorama_module_edit_view, panorama_dsp_fx_module>;

// As a new insert starts, but free running unless asked: one beat, balance 0, spread 100,
// amount 0, 1 Hz.
std::unique_ptr<panorama_dsp_fx_module> new_panorama(uint32_t sync = 0) {
    return std::make_unique<panorama_dsp_fx_module>("", 0, dsp::sampler::fx_open, 15, sync, 0.0f, 100.0f, 0.0f, 1.0f,
                                                    nullptr);
}

TEST(PanoramaModuleEditView, BuiltInItsOrderWithItsDefaults) {
    panorama_rig rig(new_panorama());
    ASSERT_NE(rig.view, nullptr);
    EXPECT_EQ(child_tags(*rig.view), (std::vector<int32_t>{0, 1, 2, 11, 12, 13, 14, 21, 22, 23, 24, 15, 16}));
    struct row {
        int32_t tag;
        float default_value;
        float value;  // of the new insert
        const char* text;
    };
    const row rows[] = {{11, 0.5f, 0.5f, "< C >"}, {12, 1.0f, 1.0f, "100.0 %"}, {13, 0.0f, 0.0f, "0.0 %"},
                        {14, 0.1f, 0.1f, "1.00 Hz"},  {21, 0.5f, 0.5f, ""},        {22, 1.0f, 1.0f, ""},
                        {23, 0.0f, 0.0f, ""},         {24, 0.46415889f, 0.46415889f, ""}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.tag);
        EXPECT_NEAR(rig.control(r.tag)->getDefaultValue(), r.default_value, 1e-6);
        EXPECT_NEAR(rig.control(r.tag)->getValue(), r.value, 1e-6);
        EXPECT_EQ(rig.text_of(r.tag), r.text);
    }
    EXPECT_EQ(rig.control(15)->getViewSize(), rig.control(14)->getViewSize());
    EXPECT_EQ(rig.control(16)->getViewSize(), CRect(245, 27, 301, 41));
    auto* tempo = dynamic_cast<VST::quendel::automation_vst_option_menu*>(rig.control(15));
    ASSERT_NE(tempo, nullptr);
    EXPECT_EQ(tempo->target.parameter, 4);
    expect_title_strip(rig, 97);
}

TEST(PanoramaModuleEditView, PairsEditTheModule) {
    struct row {
        const char* name;
        int32_t tag;
        float value;
        float balance, spread, amount, hz;
        const char* text;  // of the pair's display
        int32_t index;
        float sent;
    };
    const row rows[] = {
        {"balance display a quarter", 11, 0.25f, -50, 100, 0, 1, "50 L", 0, 0.25f},
        {"balance knob right", 21, 0.8f, 60, 100, 0, 1, "60 R", 0, 0.8f},
        {"balance display NaN", 11, std::nanf(""), -100, 100, 0, 1, "100 L", 0, 0.0f},
        {"spread display", 12, 0.12345f, 0, 12.3f, 0, 1, "12.3 %", 1, 0.123f},
        {"spread knob below", 22, -0.5f, 0, 0, 0, 1, "0.0 %", 1, 0.0f},
        {"amount knob", 23, 0.5f, 0, 100, 50, 1, "50.0 %", 2, 0.5f},
        {"rate display", 14, 0.333f, 0, 100, 0, 3.33f, "3.33 Hz", 3, 0.333f},
        {"rate knob half", 24, 0.5f, 0, 100, 0, 1.25f, "1.25 Hz", 3, 0.125f},
        {"rate knob top", 24, 1.0f, 0, 100, 0, 10, "10.00 Hz", 3, 1.0f},
    };
    const int32_t display_of[] = {0, 11, 12, 13, 14};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        panorama_rig rig(new_panorama());
        rig.turn(r.tag, r.value);
        EXPECT_FLOAT_EQ(rig.module->get_balance(), r.balance);
        EXPECT_FLOAT_EQ(rig.module->get_spread(), r.spread);
        EXPECT_FLOAT_EQ(rig.module->get_amount(), r.amount);
        EXPECT_FLOAT_EQ(rig.module->get_frequency(), r.hz);
        EXPECT_EQ(rig.text_of(display_of[r.index + 1]), r.text);
        const auto sent = rig.sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].item.parameter, r.index);
        EXPECT_NEAR(sent[0].item.value, r.sent, 1e-6);
    }
    // The rate's curve is "slower 3x" on both of its controls.
    panorama_rig rig(new_panorama());
    EXPECT_EQ(rig.control_as<VST::quendel::automation_param_display>(14)->target.curve, -2.0f);
    EXPECT_EQ(rig.control_as<VST::quendel::automation_knob>(24)->target.curve, -2.0f);
    EXPECT_EQ(rig.control_as<VST::quendel::automation_knob>(21)->target.curve, 0.0f);
}

// Sync on: the rate's pair gives way to the note-value menu at its place, nothing is sent; a
// preset that switches sync swaps them back.
TEST(PanoramaModuleEditView, TheSyncButtonSwapsTheRateForTheNoteValue) {
    panorama_rig rig(new_panorama());
    const auto shown = [&rig](int32_t tag) { return rig.control(tag)->isVisible(); };
    EXPECT_TRUE(shown(14) && shown(24) && !shown(15));
    rig.click(16);
    EXPECT_EQ(rig.module->get_sync_flags(), panorama_dsp_fx_module::sync_tempo);
    EXPECT_TRUE(!shown(14) && !shown(24) && shown(15));
    EXPECT_TRUE(rig.sent().empty());
    // The menu writes "1 / 2" itself through its address.
    ASSERT_TRUE(rig.choose_label(15, "1 / 2"));
    ASSERT_EQ(rig.f.automation.writes.size(), 1u);
    EXPECT_EQ(rig.f.automation.writes[0].first.parameter, 4);
    EXPECT_EQ(rig.f.automation.writes[0].first.group_id, rig.module->get_id());
    EXPECT_FLOAT_EQ(rig.f.automation.writes[0].second, 14.0f / 38.0f);
    EXPECT_TRUE(rig.sent().empty());
    // Folded, neither shows; opened again, the menu.
    rig.turn(1, 0.0f);
    EXPECT_TRUE(!shown(14) && !shown(15) && !shown(16));
    rig.turn(1, 1.0f);
    EXPECT_TRUE(!shown(14) && shown(15) && shown(16));
    // A preset that runs free brings the rate back.
    auto preset = new_panorama(0);
    preset->set_frequency_normalized(0.4f);
    ASSERT_TRUE(rig.load_preset(*preset));
    EXPECT_TRUE(shown(14) && shown(24) && !shown(15));
    EXPECT_EQ(rig.text_of(14), "4.00 Hz");
    EXPECT_EQ(rig.control(16)->getValue(), 0.0f);
}

TEST(PanoramaModuleEditView, TheOnOffButtonWorksOnlyOnTwoChannels) {
    struct row {
        const char* name;
        audio_channel_info layout;
        bool enabled;
    };
    const row rows[] = {{"stereo", audio_channel_info(1), true},
                        {"mono", audio_channel_info(0), false},
                        {"5.1", audio_channel_info::from_channel_count(6), false},
                        {"none", audio_channel_info(-1, 0), false}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        panorama_rig rig(new_panorama(), r.layout);
        EXPECT_EQ(rig.view->get_bypass_button()->isEnabled(), r.enabled);
        // A layout change while open.
        rig.f.chain.set_channel_info(r.enabled ? audio_channel_info(0) : audio_channel_info(1));
        rig.idle();
        EXPECT_EQ(rig.view->get_bypass_button()->isEnabled(), !r.enabled);
        for (int32_t tag : {11, 12, 13, 14, 16, 21, 22, 23, 24}) EXPECT_TRUE(rig.control(tag)->isVisible()) << tag;
    }
}

TEST(PanoramaModuleEditView, AutomationShowsAtTheNextIdle) {
    panorama_rig rig(new_panorama());
    rig.automate(0, 0.25f);
    rig.automate(3, 0.5f);
    rig.idle();
    EXPECT_FALSE(rig.module->is_changed());
    EXPECT_EQ(rig.text_of(11), "50 L");
    EXPECT_EQ(rig.control(21)->getValue(), 0.25f);
    EXPECT_EQ(rig.text_of(14), "5.00 Hz");
    EXPECT_NEAR(rig.control(24)->getValue(), std::cbrt(0.5f), 1e-6);
    for (int32_t tag : {11, 14, 24}) {
        rig.command_click(tag);
    }
    EXPECT_EQ(rig.module->get_balance(), 0.0f);
    EXPECT_FLOAT_EQ(rig.module->get_frequency(), 1.0f);
}

TEST(PanoramaModuleEditView, BalanceFullLeftSilencesTheRightChannel) {
    panorama_rig rig(new_panorama());
    rig.turn(21, 0.0f);
    const test_signal sine{test_signal::sine, 440.0, 0.0, 0.5};
    const auto out = rig.process(sine, 48000, 2);
    const auto in = generate(sine, 48000, panorama_rig::rate);
    EXPECT_LT(decibels(rms(out[1], 24000) / rms(in, 24000)), -90.0);
    EXPECT_GT(decibels(rms(out[0], 24000) / rms(in, 24000)), -1.0);
}

} // namespace
