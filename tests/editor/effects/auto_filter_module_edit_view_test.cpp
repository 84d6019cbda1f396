// The auto filter panel: a new module's frequency pair, the cube-root knobs of frequency and
// speed, the slope menu's second item, the sync swap for the note-value menu, and the audio it
// leaves as it is whatever the panel sets.
#include "editor/effects/auto_filter_module_edit_view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "modulation_panel_checks.h"

namespace {

using namespace effect_test;
using dsp::sampler::auto_filter_dsp_fx_module;
using VST::quendel::auto_filter_module_edit_view;
using auto_filter_rig = effect_view_rig<auto_filter_module_edit_view, auto_filter_dsp_fx_module>;

TEST(AutoFilterModuleEditView, ANewModuleOnItsPanel) {
    auto_filter_rig rig(auto_filter_dsp_fx_module::create_default());
    ASSERT_NE(rig.view, nullptr);
    EXPECT_EQ(child_tags(*rig.view),
              (std::vector<int32_t>{0, 1, 2, 11, 12, 13, 14, 15, 21, 23, 24, 25, 35, 36}));
    EXPECT_NEAR(rig.control(11)->getValue(), 0.04523f, 1e-5);
    EXPECT_EQ(rig.text_of(11), "1000 Hz");
    EXPECT_NEAR(rig.control(21)->getValue(), 0.3563f, 1e-4);
    const std::pair<int32_t, float> defaults[] = {{11, 0.0f}, {13, 0.0f}, {14, 1.0f}, {15, 0.0f}, {21, 0.0f},
                                                  {23, 0.0f}, {24, 1.0f}, {25, 0.0f}, {36, 0.0f}};
    for (const auto& [tag, value] : defaults)
        EXPECT_EQ(rig.control(tag)->getDefaultValue(), value) << tag;
    expect_title_strip(rig, 117);
}

TEST(AutoFilterModuleEditView, PairsEditTheModule) {
    const std::tuple<int32_t, float, int32_t, float, int32_t, const char*> rows[] = {
        {21, 0.5f, 0, 2488.0f / 19900.0f, 11, "2588 Hz"},
        {11, 1.0f, 0, 1.0f, 11, "20000 Hz"},
        {23, 0.25f, 1, 0.25f, 13, "25.0 %"},
        {14, 0.5f, 2, 0.5f, 14, "50.0 %"},
        {25, 0.5f, 3, 0.125f, 15, "1.25 Hz"},
        {15, 2.0f, 3, 1.0f, 15, "10.00 Hz"}};
    for (const auto& [tag, value, index, sent, display, text] : rows) {
        SCOPED_TRACE(tag);
        auto_filter_rig rig(auto_filter_dsp_fx_module::create_default());
        rig.turn(tag, value);
        EXPECT_EQ(rig.text_of(display), text);
        ASSERT_EQ(rig.sent().size(), 1u);
        EXPECT_EQ(rig.sent()[0].item.parameter, index);
        EXPECT_NEAR(rig.sent()[0].item.value, sent, 1e-6);
        EXPECT_FALSE(rig.module->is_changed());
    }
}

TEST(AutoFilterModuleEditView, TheSlopeMenuAndTheSyncSwap) {
    auto_filter_rig rig(auto_filter_dsp_fx_module::create_default());
    ASSERT_TRUE(rig.choose_at(12, 1));
    ASSERT_EQ(rig.f.automation.writes.size(), 1u);
    EXPECT_EQ(rig.f.automation.writes[0].first.parameter, 5);
    rig.module->set_parameter(5, rig.f.automation.writes[0].second);
    EXPECT_EQ(rig.module->get_slope(), 1);
    EXPECT_TRUE(rig.sent().empty());
    expect_sync_swap(rig, 36, 4, {15, 25}, 35);
}

TEST(AutoFilterModuleEditView, TheAudioPassesAsItIs) {
    auto_filter_rig rig(auto_filter_dsp_fx_module::create_default());
    for (const float k : {0.0f, 0.5f, 1.0f}) {
        for (const int32_t tag : {21, 23, 24, 25})
            rig.turn(tag, k);
        rig.click(36);
        const auto in = generate({test_signal::two_tone, 300, 4100, 0.7}, 2048, auto_filter_rig::rate);
        const auto out = rig.process({in, in});
        EXPECT_EQ(out[0], in);
        EXPECT_EQ(out[1], in);
    }
}

} // namespace
