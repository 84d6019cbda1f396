// The tube-distortion panel: drive, low cut, high damp and output pairs (the filters' knobs
// cube-tapered), the shape menu that writes for itself, and the harmonics a raised drive makes.
#include "editor/effects/tube_distortion_module_edit_view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "controls/automated_menus.h"
#include "controls/option_menu_control.h"
#include "effect_view_rig.h"

namespace {

using namespace effect_test;
using dsp::sampler::tube_distortion_dsp_fx_module;
using VST::quendel::tube_distortion_module_edit_view;
using tube_rig = effect_view_rig<tube_distortion_module_edit_view, tube_distortion_dsp_fx_module>;

std::unique_ptr<tube_distortion_dsp_fx_module> new_tube() {
    auto m = tube_distortion_dsp_fx_module::create_default();
    m->set_flags(dsp::sampler::fx_open);
    return m;
}

TEST(TubeDistortionModuleEditView, BuiltInItsOrderWithItsDefaults) {
    tube_rig rig(new_tube());
    ASSERT_NE(rig.view, nullptr);
    EXPECT_EQ(child_tags(*rig.view), (std::vector<int32_t>{0, 1, 2, 11, 12, 13, 14, 15, 21, 22, 23, 25}));
    const std::pair<int32_t, float> defaults[] = {{11, 0.0f}, {12, 0.0f}, {13, 1.0f}, {15, 1.0f},
                                                  {21, 0.0f}, {22, 0.0f}, {23, 1.0f}, {25, 1.0f}};
    for (const auto& [tag, value] : defaults) EXPECT_EQ(rig.control(tag)->getDefaultValue(), value) << tag;
    EXPECT_NE(dynamic_cast<VST::quendel::distortion_shape_menu_ex*>(rig.view->get_shape_menu()->get_menu()), nullptr);
    EXPECT_EQ(rig.control_as<VST::quendel::automation_knob>(22)->target.curve, -2.0f);
    EXPECT_EQ(rig.control_as<VST::quendel::automation_param_display>(11)->target.curve, 0.0f);
    expect_title_strip(rig, 97);
}

TEST(TubeDistortionModuleEditView, PairsEditTheModule) {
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
        {"low cut display half", 12, 0.5f, 1, 0.5f, 12, "260.0 Hz"},
        {"low cut knob half", 22, 0.5f, 1, 0.125f, 12, "80.00 Hz"},
        {"high damp knob half", 23, 0.5f, 2, 2375.0f / 19000.0f, 13, "3375 Hz"},
        {"high damp display NaN", 13, std::nanf(""), 2, 0.0f, 13, "1000 Hz"},
        {"drive knob", 21, 0.5f, 0, 0.5f, 11, "30.0 dB"},
        {"drive display above", 11, 3.0f, 0, 1.0f, 11, "60.0 dB"},
        {"output display", 15, 0.5f, 3, 0.5f, 15, "-30.0 dB"},
        {"output knob bottom", 25, 0.0f, 3, 0.0f, 15, "-60.0 dB"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        tube_rig rig(new_tube());
        rig.turn(r.tag, r.value);
        EXPECT_EQ(rig.text_of(r.display), r.text);
        const auto sent = rig.sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].item.parameter, r.index);
        EXPECT_NEAR(sent[0].item.value, r.sent, 1e-6);
    }
    tube_rig rig(new_tube());
    rig.turn(23, 0.5f);
    EXPECT_EQ(rig.module->get_high_damp(), 3375.0f);
    EXPECT_NEAR(rig.control(23)->getValue(), std::cbrt(2375.0f / 19000.0f), 1e-6);
    rig.turn(21, 0.25f);
    EXPECT_FLOAT_EQ(rig.module->get_drive(), 15.0f);
    EXPECT_FLOAT_EQ(rig.module->get_drive_position(), 0.25f);
    rig.command_click(23);
    EXPECT_EQ(rig.module->get_high_damp(), 20000.0f);
}

TEST(TubeDistortionModuleEditView, TheShapeMenuWritesItsParameterAndTheViewSendsNothing) {
    tube_rig rig(new_tube());
    ASSERT_TRUE(rig.choose_label(14, "asymmetric II"));
    ASSERT_EQ(rig.f.automation.writes.size(), 1u);
    EXPECT_EQ(rig.f.automation.writes[0].first.parameter, 4);
    EXPECT_EQ(rig.f.automation.writes[0].second, 1.0f);
    EXPECT_TRUE(rig.sent().empty());
}

// The third harmonic of a 1 kHz sine rises by at least 10 dB with the drive turned up.
TEST(TubeDistortionModuleEditView, MoreDriveMoreHarmonics) {
    const auto third = [](float drive) {
        tube_rig rig(new_tube());
        rig.turn(21, drive);
        const auto in = generate({test_signal::sine, 1000.0, 0.0, 0.25}, 24000, tube_rig::rate);
        const auto out = rig.process({in, in});
        return level_at(out[0], 3000.0, tube_rig::rate, 12000) / std::max(level_at(out[0], 1000.0, tube_rig::rate, 12000), 1e-12);
    };
    EXPECT_GT(decibels(third(0.6f)) - decibels(third(0.05f)), 10.0);
}

} // namespace
