// The flanger panel: construction and defaults (4400 Hz of damping), its own parameter order
// (the dry/wet bar sends 2, the sync button 6), the sync swap, spread on stereo chains only,
// and the sound at the mix's ends.
#include "editor/effects/flanger_module_edit_view.h"

#include <gtest/gtest.h>

#include "modulation_panel_checks.h"

namespace {

using namespace effect_test;
using dsp::sampler::audio_channel_info;
using dsp::sampler::flanger_dsp_fx_module;
using VST::quendel::flanger_module_edit_view;
using flanger_rig = effect_view_rig<flanger_module_edit_view, flanger_dsp_fx_module>;

// The insert's values, free running.
std::unique_ptr<flanger_dsp_fx_module> new_flanger(float amount = 15.0f) {
    return std::make_unique<flanger_dsp_fx_module>("", 0, dsp::sampler::fx_open, 10, 0, amount, 0.28f, 100.0f,
                                                   54.0f, 4400.0f, 2.0f, nullptr);
}

TEST(FlangerModuleEditView, BuiltInItsOrderWithItsDefaults) {
    flanger_rig rig(new_flanger());
    ASSERT_NE(rig.view, nullptr);
    EXPECT_EQ(child_tags(*rig.view),
              (std::vector<int32_t>{0, 1, 2, 12, 13, 14, 15, 16, 17, 18, 19, 22, 23, 27, 28, 29, 25}));
    const std::pair<int32_t, float> defaults[] = {
        {12, 0.15f}, {13, 0.028f}, {15, 1.0f},     {16, 0.0f},     {17, 0.178947f},
        {18, 0.54f}, {19, 0.02f},  {22, 0.53133f}, {23, 0.30366f}, {27, 0.56352f},
        {28, 0.54f}, {29, 0.02f},  {25, 1.0f}};
    for (const auto& [tag, value] : defaults) {
        EXPECT_NEAR(rig.control(tag)->getDefaultValue(), value, 1e-5) << tag;
        EXPECT_NEAR(rig.control(tag)->getValue(), value, 1e-5) << tag;
    }
    EXPECT_EQ(rig.text_of(17), "4400 Hz");
    expect_title_strip(rig, 122);
}

TEST(FlangerModuleEditView, ItsParameterOrder) {
    const std::tuple<int32_t, float, int32_t, int32_t, const char*> rows[] = {{25, 0.4f, 2, 15, "40.0 %"},
                                                                              {28, 0.25f, 4, 18, "25.0 %"},
                                                                              {19, 0.5f, 5, 19, "50.0 %"},
                                                                              {27, 1.0f, 3, 17, "20000 Hz"},
                                                                              {23, 1.0f, 1, 13, "10.00 Hz"}};
    for (const auto& [tag, value, index, display, text] : rows) {
        SCOPED_TRACE(tag);
        flanger_rig rig(new_flanger());
        rig.turn(tag, value);
        EXPECT_EQ(rig.text_of(display), text);
        ASSERT_EQ(rig.sent().size(), 1u);
        EXPECT_EQ(rig.sent()[0].item.parameter, index);
        EXPECT_FLOAT_EQ(rig.sent()[0].item.value, value);
    }
}

TEST(FlangerModuleEditView, SyncSwapsTheRateAndSpreadIsStereoOnly) {
    flanger_rig rig(new_flanger());
    expect_sync_swap(rig, 16, 6, {13, 23}, 14);
    expect_stereo_only<flanger_rig>(
        [](audio_channel_info layout) { return std::make_unique<flanger_rig>(new_flanger(), layout); },
        {19, 29});
}

TEST(FlangerModuleEditView, TheMixEndsAsHeard) {
    flanger_rig rig(new_flanger(100.0f));
    expect_dry_wet_ends(rig, 25);
}

} // namespace
