// The phaser panel: its construction and defaults, every pair through the module's setters (the
// rate's cube-root knob, the ramps' targets), the dry/wet bar and its display, typed values
// held to their range, the sync swap, spread on stereo chains only, and the sound at the mix's
// ends.
#include "editor/effects/phaser_module_edit_view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "controls/automation_option_menu.h"
#include "controls/vu_meter.h"
#include "modulation_panel_checks.h"

namespace {

using namespace effect_test;
using dsp::sampler::audio_channel_info;
using dsp::sampler::phaser_dsp_fx_module;
using VST::quendel::phaser_module_edit_view;
using phaser_rig = effect_view_rig<phaser_module_edit_view, phaser_dsp_fx_module>;

// Free running at 2 Hz, start 100, range 50, feedback 100, spread 100, half wet.
std::unique_ptr<phaser_dsp_fx_module> new_phaser(float dry_wet = 50.0f) {
    return std::make_unique<phaser_dsp_fx_module>("", 0, dsp::sampler::fx_open, 0, 15, 2.0f, 100.0f, 50.0f,
                                                  100.0f, 100.0f, dry_wet, nullptr);
}

TEST(PhaserModuleEditView, BuiltInItsOrderWithItsDefaults) {
    phaser_rig rig(new_phaser());
    ASSERT_NE(rig.view, nullptr);
    EXPECT_EQ(child_tags(*rig.view),
              (std::vector<int32_t>{0, 1, 2, 31, 11, 12, 13, 14, 19, 17, 18, 21, 22, 23, 24, 29, 27}));
    const std::pair<int32_t, float> defaults[] = {
        {31, 0.0f},       {11, 0.2f}, {12, 1.0f}, {13, 0.5f}, {14, 1.0f}, {19, 1.0f}, {17, 0.5f},
        {21, 0.5848035f}, {22, 1.0f}, {23, 0.5f}, {24, 1.0f}, {29, 1.0f}, {27, 0.5f}};
    for (const auto& [tag, value] : defaults) {
        EXPECT_NEAR(rig.control(tag)->getDefaultValue(), value, 1e-6) << tag;
        EXPECT_NEAR(rig.control(tag)->getValue(), value, 1e-6) << tag;
    }
    EXPECT_EQ(rig.text_of(11), "2.00 Hz");
    EXPECT_EQ(rig.text_of(17), "50.0 %");
    EXPECT_EQ(rig.control_as<VST::quendel::automation_knob>(21)->target.curve, -2.0f);
    EXPECT_EQ(rig.control_as<VST::quendel::automation_param_display>(11)->target.curve, -2.0f);
    EXPECT_EQ(rig.control_as<VST::quendel::automation_knob>(22)->target.curve, 0.0f);
    auto* notes = rig.control_as<VST::quendel::automation_vst_option_menu>(18);
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->target.parameter, 7);
    EXPECT_EQ(rig.control_as<VST::Controls::vu_meter_edit>(27)->getViewSize(), CRect(65, 101, 181, 115));
    expect_title_strip(rig, 122);
}

TEST(PhaserModuleEditView, PairsEditTheModule) {
    struct row {
        const char* name;
        int32_t tag;
        float value;
        int32_t index;
        float sent;
        int32_t display;
        const char* text;
        int32_t knob;
        float knob_value;
    };
    const row rows[] = {
        {"rate display at the top", 11, 1.0f, 0, 1.0f, 11, "10.00 Hz", 21, 1.0f},
        {"rate knob at zero", 21, 0.0f, 0, 0.0f, 11, "0.00 Hz", 21, 0.0f},
        {"rate knob half", 21, 0.5f, 0, 0.125f, 11, "1.25 Hz", 21, 0.5f},
        {"rate knob below its range", 21, -0.5f, 0, 0.0f, 11, "0.00 Hz", 21, 0.0f},
        {"rate knob NaN", 21, std::nanf(""), 0, 0.0f, 11, "0.00 Hz", 21, 0.0f},
        {"start frequency knob", 22, 0.25f, 1, 0.25f, 12, "25.0 %", 22, 0.25f},
        {"range display", 13, 0.7f, 2, 0.7f, 13, "70.0 %", 23, 0.7f},
        {"feedback display NaN", 14, std::nanf(""), 3, 0.0f, 14, "0.0 %", 24, 0.0f},
        {"spread knob", 29, 0.333f, 4, 0.333f, 19, "33.3 %", 29, 0.333f},
        {"dry/wet bar", 27, 0.3f, 5, 0.3f, 17, "30.0 %", 27, 0.3f},
        {"dry/wet display", 17, 0.8f, 5, 0.8f, 17, "80.0 %", 27, 0.8f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        phaser_rig rig(new_phaser());
        rig.turn(r.tag, r.value);
        EXPECT_EQ(rig.text_of(r.display), r.text);
        EXPECT_NEAR(rig.control(r.knob)->getValue(), r.knob_value, 1e-5);
        const auto sent = rig.sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].item.parameter, r.index);
        EXPECT_NEAR(sent[0].item.value, r.sent, 1e-6);
        // The view writes the module's fields; only automation marks it changed.
        EXPECT_FALSE(rig.module->is_changed());
    }
    // The setters aim the ramps at value / 100.
    phaser_rig rig(new_phaser());
    rig.turn(22, 0.25f);
    rig.turn(13, 0.7f);
    rig.turn(27, 0.3f);
    EXPECT_FLOAT_EQ(rig.module->get_ramp(1).get_pending_target(), 0.25f);
    EXPECT_FLOAT_EQ(rig.module->get_ramp(2).get_pending_target(), 0.7f);
    EXPECT_FLOAT_EQ(rig.module->get_ramp(5).get_pending_target(), 0.3f);
}

TEST(PhaserModuleEditView, TypedValuesHeldToTheirRanges) {
    const std::pair<const char*, const char*> rows[] = {
        {"150", "100.0 %"}, {"-5", "0.0 %"}, {"nan", "0.0 %"}};
    for (const auto& [typed, shown] : rows) {
        SCOPED_TRACE(typed);
        phaser_rig rig(new_phaser());
        rig.type(17, typed);
        EXPECT_EQ(rig.text_of(17), shown);
        EXPECT_TRUE(std::isfinite(rig.module->dry_wet.get_db()));
        EXPECT_GE(rig.module->dry_wet.get_db(), 0.0f);
        EXPECT_LE(rig.module->dry_wet.get_db(), 100.0f);
    }
}

TEST(PhaserModuleEditView, SyncSwapsTheRateAndSpreadIsStereoOnly) {
    phaser_rig rig(new_phaser());
    expect_sync_swap(rig, 31, 6, {11, 21}, 18);
    expect_stereo_only<phaser_rig>(
        [](audio_channel_info layout) { return std::make_unique<phaser_rig>(new_phaser(), layout); },
        {19, 29});
}

TEST(PhaserModuleEditView, CommandClickResetsAndAutomationShowsAtTheNextIdle) {
    phaser_rig rig(new_phaser());
    rig.turn(21, 1.0f);
    rig.command_click(21);
    EXPECT_FLOAT_EQ(rig.module->frequency.get(), 2.0f);
    EXPECT_EQ(rig.text_of(11), "2.00 Hz");
    rig.automate(3, 0.25f);
    rig.idle();
    EXPECT_EQ(rig.text_of(14), "25.0 %");
    EXPECT_FLOAT_EQ(rig.control(24)->getValue(), 0.25f);
}

TEST(PhaserModuleEditView, TheMixEndsAsHeard) {
    phaser_rig rig(new_phaser());
    expect_dry_wet_ends(rig, 27);
}

} // namespace
