// The wah wah panel: construction and defaults, the sensitivity's cube knob, the times' cube-root
// knobs and their texts, release on stereo chains only, and the mode menu whose second item
// reaches mode 1 and reads back as it.
#include "editor/effects/wah_wah_module_edit_view.h"

#include <gtest/gtest.h>

#include "controls/automated_control_menu.h"
#include "controls/option_menu_control.h"
#include "modulation_panel_checks.h"

namespace {

using namespace effect_test;
using dsp::sampler::audio_channel_info;
using dsp::sampler::wah_wah_dsp_fx_module;
using VST::quendel::wah_wah_module_edit_view;
using wah_rig = effect_view_rig<wah_wah_module_edit_view, wah_wah_dsp_fx_module>;

std::unique_ptr<wah_wah_dsp_fx_module> new_wah() {
    return wah_wah_dsp_fx_module::create_default();
}

TEST(WahWahModuleEditView, BuiltInItsOrderWithItsDefaults) {
    wah_rig rig(new_wah());
    ASSERT_NE(rig.view, nullptr);
    EXPECT_EQ(child_tags(*rig.view),
              (std::vector<int32_t>{0, 1, 2, 11, 12, 13, 14, 15, 16, 22, 23, 24, 25, 26, 32, 36}));
    const std::pair<int32_t, float> defaults[] = {{12, 1.0f}, {13, 0.0f}, {14, 1.0f},  {15, 1.0f},
                                                  {16, 0.0f}, {22, 1.0f}, {23, 0.0f},  {24, 1.0f},
                                                  {25, 1.0f}, {26, 0.0f}, {32, 0.95f}, {36, 0.5f}};
    for (const auto& [tag, value] : defaults)
        EXPECT_NEAR(rig.control(tag)->getDefaultValue(), value, 1e-6) << tag;
    EXPECT_EQ(rig.text_of(13), "70.00 ms");
    EXPECT_EQ(rig.text_of(14), "140.0 ms");
    EXPECT_EQ(rig.text_of(32), "200 Hz");
    EXPECT_EQ(rig.control_as<VST::quendel::automation_knob>(22)->target.curve, 2.0f);
    EXPECT_EQ(rig.control_as<VST::quendel::automation_knob>(23)->target.curve, -2.0f);
    expect_title_strip(rig, 154);
}

TEST(WahWahModuleEditView, PairsEditTheModule) {
    struct row {
        int32_t tag;
        float value;
        int32_t index;
        int32_t display;
        const char* text;
    };
    const row rows[] = {
        {22, 0.5f, 0, 12, "79.4 %"},    {23, 0.5f, 1, 13, "125.0 ms"}, {13, 1.0f, 1, 13, "1.000 s"},
        {13, 0.05f, 1, 13, "50.00 ms"}, {24, 0.5f, 2, 14, "125.0 ms"}, {25, 0.75f, 3, 15, "50.0 %"},
        {26, 0.75f, 4, 16, "12.0 dB"},  {32, 0.0f, 5, 32, "10 Hz"},    {36, 1.0f, 6, 36, "20000 Hz"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        wah_rig rig(new_wah());
        rig.turn(r.tag, r.value);
        EXPECT_EQ(rig.text_of(r.display), r.text);
        ASSERT_EQ(rig.sent().size(), 1u);
        EXPECT_EQ(rig.sent()[0].item.parameter, r.index);
        EXPECT_FLOAT_EQ(rig.sent()[0].item.value, rig.module->get_parameter(r.index));
    }
    wah_rig rig(new_wah());
    rig.turn(22, 0.5f);
    EXPECT_FLOAT_EQ(rig.module->sensitivity().get(), 79.4f);
    EXPECT_NEAR(rig.control(22)->getValue(), 0.794f * 0.794f * 0.794f, 1e-5);
}

TEST(WahWahModuleEditView, ReleaseIsStereoOnly) {
    expect_stereo_only<wah_rig>(
        [](audio_channel_info layout) { return std::make_unique<wah_rig>(new_wah(), layout); }, {14, 24});
    // Hidden, it still keeps its value.
    wah_rig rig(new_wah(), audio_channel_info(0));
    EXPECT_FLOAT_EQ(rig.module->release().get_ms(), 140.0f);
}

TEST(WahWahModuleEditView, TheSecondModeItemIsModeOne) {
    wah_rig rig(new_wah());
    auto* control = dynamic_cast<VST::Controls::dynamic_option_menu_ex*>(rig.control(11));
    ASSERT_NE(control, nullptr);
    auto* menu = static_cast<VST::quendel::automated_control_menu*>(control->get_menu());
    ASSERT_TRUE(rig.choose_at(11, 1));
    ASSERT_EQ(rig.f.automation.writes.size(), 1u);
    EXPECT_EQ(rig.f.automation.writes[0].first.parameter, 7);
    EXPECT_EQ(rig.f.automation.writes[0].second, 1.0f);
    rig.module->set_parameter(7, 1.0f);
    EXPECT_EQ(rig.module->wah_mode().load(), 1);
    rig.f.automation.reading = {1, rig.module->get_parameter(7)};
    menu->value = -1;
    menu->last_flags = -1;
    menu->update();
    EXPECT_EQ(menu->value, 1);
    EXPECT_EQ(menu->get_text(), "wah wah 1");
}

// The mode menu's two "wah wah" items, told apart by the value beside the text.
TEST(WahWahModuleEditView, TheTwoModeItemsAreToldApart) {
    wah_rig rig(new_wah());
    expect_two_items_told_apart(rig, 11, 7, "wah wah");
}

} // namespace
