// The metalizer panel: its frequency pair with the cube-tapered knob, the mode and quality
// menus whose second items can be chosen, and the audio it leaves as it is.
#include "editor/effects/metalizer_module_edit_view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "controls/automated_menus.h"
#include "effect_view_rig.h"
#include "modulation_panel_checks.h"

namespace {

using namespace effect_test;
using dsp::sampler::metalizer_dsp_fx_module;
using VST::quendel::metalizer_module_edit_view;
using metalizer_rig = effect_view_rig<metalizer_module_edit_view, metalizer_dsp_fx_module>;

std::unique_ptr<metalizer_dsp_fx_module> new_metalizer() {
    return std::make_unique<metalizer_dsp_fx_module>("", 0, dsp::sampler::fx_open, 0, 0, 1000.0f);
}

TEST(MetalizerModuleEditView, TheFrequencyPair) {
    metalizer_rig rig(new_metalizer());
    ASSERT_NE(rig.view, nullptr);
    EXPECT_EQ(child_tags(*rig.view), (std::vector<int32_t>{0, 1, 2, 11, 12, 13, 21}));
    EXPECT_EQ(rig.text_of(11), "1000 Hz");
    EXPECT_EQ(rig.control(11)->getDefaultValue(), 0.0f);
    EXPECT_EQ(rig.control(21)->getDefaultValue(), 0.0f);
    rig.turn(21, 0.5f);
    EXPECT_EQ(rig.module->get_frequency(), 2509.0f);
    EXPECT_EQ(rig.text_of(11), "2509 Hz");
    EXPECT_NEAR(rig.control(21)->getValue(), std::cbrt(2499.0f / 19990.0f), 1e-6);
    ASSERT_EQ(rig.sent().size(), 1u);
    EXPECT_FLOAT_EQ(rig.sent()[0].item.value, 2499.0f / 19990.0f);
    EXPECT_EQ(rig.control_as<VST::quendel::automation_knob>(21)->target.curve, -2.0f);
    expect_title_strip(rig, 65);
}

// The menus write their item over a range of 1: the second item reaches mode and quality 1.
TEST(MetalizerModuleEditView, TheSecondMenuItemsCanBeChosen) {
    for (const int32_t tag : {12, 13}) {
        SCOPED_TRACE(tag);
        metalizer_rig rig(new_metalizer());
        auto* control = dynamic_cast<VST::Controls::dynamic_option_menu_ex*>(rig.control(tag));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->get_menu()->items().size(), 2u);
        ASSERT_TRUE(rig.choose_at(tag, 1));
        ASSERT_EQ(rig.f.automation.writes.size(), 1u);
        const auto& [target, value] = rig.f.automation.writes[0];
        EXPECT_EQ(target.parameter, tag - 11);
        EXPECT_EQ(value, 1.0f);
        // As the engine applies it.
        rig.module->set_parameter(target.parameter, value);
        EXPECT_EQ(tag == 12 ? rig.module->get_mode() : rig.module->get_quality(), 1);
        EXPECT_EQ(rig.module->get_parameter(target.parameter), 1.0f);
        EXPECT_TRUE(rig.sent().empty());
    }
}

// "mode" and "quality", two items each, told apart by the value beside the text.
TEST(MetalizerModuleEditView, TheTwoItemsOfEachMenuAreToldApart) {
    const struct {
        int32_t tag;
        int32_t parameter;
        const char* text;
    } menus[] = {{12, 1, "mode"}, {13, 2, "quality"}};
    for (const auto& m : menus) {
        metalizer_rig rig(new_metalizer());
        expect_two_items_told_apart(rig, m.tag, m.parameter, m.text);
    }
}

TEST(MetalizerModuleEditView, TheAudioPassesAsItIs) {
    metalizer_rig rig(new_metalizer());
    for (const float k : {0.0f, 0.5f, 1.0f}) {
        rig.turn(21, k);
        rig.module->set_parameter(1, k);
        const auto in = generate({test_signal::two_tone, 300, 4100, 0.7}, 2048, metalizer_rig::rate);
        const auto out = rig.process({in, in});
        EXPECT_EQ(out[0], in);
        EXPECT_EQ(out[1], in);
    }
}

} // namespace
