// The chorus panel: construction and defaults (14000 Hz of damping), the cube-root knobs of
// amount, rate and damping and their displays' ends, the dry/wet bar as parameter 4, the sync
// swap, spread on stereo chains only, a preset refreshing every control, and the sound at the
// mix's ends.
#include "editor/effects/chorus_module_edit_view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "modulation_panel_checks.h"

namespace {

using namespace effect_test;
using dsp::sampler::audio_channel_info;
using dsp::sampler::chorus_dsp_fx_module;
using VST::quendel::chorus_module_edit_view;
using chorus_rig = effect_view_rig<chorus_module_edit_view, chorus_dsp_fx_module>;

// The insert's values, free running.
std::unique_ptr<chorus_dsp_fx_module> new_chorus(float amount = 30.0f, float mix = 50.0f) {
    return std::make_unique<chorus_dsp_fx_module>("", 0, dsp::sampler::fx_open, 10, 0, amount, 0.5f, 14000.0f,
                                                  100.0f, mix, nullptr);
}

TEST(ChorusModuleEditView, BuiltInItsOrderWithItsDefaults) {
    chorus_rig rig(new_chorus());
    ASSERT_NE(rig.view, nullptr);
    EXPECT_EQ(child_tags(*rig.view),
              (std::vector<int32_t>{0, 1, 2, 12, 13, 14, 15, 16, 17, 19, 22, 23, 25, 26, 27}));
    const std::pair<int32_t, float> defaults[] = {
        {12, 0.3f},       {13, 0.05f},      {15, 0.6842105f}, {16, 1.0f}, {17, 0.5f}, {19, 0.0f},
        {22, 0.6694330f}, {23, 0.3684031f}, {25, 0.8811834f}, {26, 1.0f}, {27, 0.5f}};
    for (const auto& [tag, value] : defaults) {
        EXPECT_NEAR(rig.control(tag)->getDefaultValue(), value, 1e-5) << tag;
        EXPECT_NEAR(rig.control(tag)->getValue(), value, 1e-5) << tag;
    }
    EXPECT_EQ(rig.text_of(15), "14000 Hz");
    EXPECT_EQ(rig.text_of(13), "0.50 Hz");
    expect_title_strip(rig, 122);
}

TEST(ChorusModuleEditView, PairsEditTheModule) {
    struct row {
        const char* name;
        int32_t tag;
        float value;
        int32_t index;
        float sent;
        int32_t display;
        const char* text;
    };
    const row rows[] = {
        {"hf damp at the top", 15, 1.0f, 2, 1.0f, 15, "20000 Hz"},
        {"hf damp at the bottom", 15, 0.0f, 2, 0.0f, 15, "1000 Hz"},
        {"hf damp knob half", 25, 0.5f, 2, 2375.0f / 19000.0f, 15, "3375 Hz"},
        {"rate knob half", 23, 0.5f, 1, 0.125f, 13, "1.25 Hz"},
        {"amount knob", 22, 0.5f, 0, 0.125f, 12, "12.5 %"},
        {"amount display", 12, 0.42f, 0, 0.42f, 12, "42.0 %"},
        {"spread display", 16, 0.25f, 3, 0.25f, 16, "25.0 %"},
        {"dry/wet bar", 27, 0.65f, 4, 0.65f, 17, "65.0 %"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        chorus_rig rig(new_chorus());
        rig.turn(r.tag, r.value);
        EXPECT_EQ(rig.text_of(r.display), r.text);
        const auto sent = rig.sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].item.parameter, r.index);
        EXPECT_NEAR(sent[0].item.value, r.sent, 1e-6);
    }
    chorus_rig rig(new_chorus());
    rig.turn(27, 0.65f);
    // The mix glides to mix x 0.005.
    EXPECT_FLOAT_EQ(rig.module->get_mix_ramp().get_pending_target(), 0.325f);
    EXPECT_FLOAT_EQ(rig.control(17)->getValue(), 0.65f);
}

TEST(ChorusModuleEditView, SyncSwapsTheRateAndSpreadIsStereoOnly) {
    chorus_rig rig(new_chorus());
    expect_sync_swap(rig, 19, 5, {13, 23}, 14);
    expect_stereo_only<chorus_rig>(
        [](audio_channel_info layout) { return std::make_unique<chorus_rig>(new_chorus(), layout); },
        {16, 26});
}

TEST(ChorusModuleEditView, APresetRefreshesEveryControl) {
    chorus_rig rig(new_chorus());
    const auto preset = new_chorus(80.0f, 10.0f);
    preset->hf_damp.set(1000.0f);
    ASSERT_TRUE(rig.load_preset(*preset));
    EXPECT_EQ(rig.text_of(12), "80.0 %");
    EXPECT_EQ(rig.text_of(15), "1000 Hz");
    EXPECT_FLOAT_EQ(rig.control(25)->getValue(), 0.0f);
    EXPECT_FLOAT_EQ(rig.control(27)->getValue(), 0.1f);
    EXPECT_NEAR(rig.control(22)->getValue(), std::cbrt(0.8f), 1e-6);
}

TEST(ChorusModuleEditView, TheMixEndsAsHeard) {
    chorus_rig rig(new_chorus(100.0f));
    expect_dry_wet_ends(rig, 27);
}

} // namespace
