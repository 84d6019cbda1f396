// The lo-fi panel: its seven displays and two cube-tapered knobs against the module, the vinyl
// model menu that writes for itself, and a low pass at half the knob taking the top off.
#include "editor/effects/lofi_module_edit_view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "controls/automated_menus.h"
#include "controls/option_menu_control.h"
#include "effect_view_rig.h"

namespace {

using namespace effect_test;
using dsp::sampler::lofi_dsp_fx_module;
using VST::quendel::lofi_module_edit_view;
using lofi_rig = effect_view_rig<lofi_module_edit_view, lofi_dsp_fx_module>;

std::unique_ptr<lofi_dsp_fx_module> new_lofi() {
    auto m = lofi_dsp_fx_module::create_default();
    m->set_flags(dsp::sampler::fx_open);
    return m;
}

TEST(LofiModuleEditView, BuiltInItsOrderWithItsDefaults) {
    lofi_rig rig(new_lofi());
    ASSERT_NE(rig.view, nullptr);
    EXPECT_EQ(child_tags(*rig.view), (std::vector<int32_t>{0, 1, 2, 3, 5, 6, 7, 8, 9, 12, 10, 11, 13}));
    struct row {
        int32_t tag;
        float default_value;
        const char* text;  // of the new insert
    };
    const row rows[] = {{3, 0.5f, "0.0 dB"},      {5, 0.0f, "-18.0 dB"}, {6, 0.0f, "off"},  {7, 0.0f, "off"},
                        {8, 1.0f, "20000 Hz"},    {9, 0.0f, "10 Hz"},    {12, 1.0f, "0.0 dB"},
                        {10, 1.0f, ""},           {11, 0.0f, ""}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.tag);
        EXPECT_EQ(rig.control(r.tag)->getDefaultValue(), r.default_value);
        EXPECT_EQ(rig.text_of(r.tag), r.text);
    }
    auto* menu = rig.control_as<VST::Controls::vst_option_menu>(13);
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(dynamic_cast<VST::quendel::lofi_vinyl_menu_ex*>(menu->get_menu()), nullptr);
    // It shows the model its parameter holds once the automation answers.
    rig.f.automation.reading = {1, 0.5f};
    rig.idle(2);
    EXPECT_EQ(menu->text, "Vin. 45 2");
    expect_title_strip(rig, 100);
}

TEST(LofiModuleEditView, ControlsEditTheModule) {
    struct row {
        const char* name;
        int32_t tag;
        float value;
        int32_t index;
        float sent;
        int32_t shown_tag;
        const char* text;
    };
    const row rows[] = {
        {"low pass knob half", 10, 0.5f, 4, 2499.0f / 19990.0f, 8, "2509 Hz"},
        {"low pass display half", 8, 0.5f, 4, 0.5f, 8, "10005 Hz"},
        {"hi pass knob top", 11, 1.0f, 5, 1.0f, 9, "20000 Hz"},
        {"hi pass knob NaN", 11, std::nanf(""), 5, 0.0f, 9, "10 Hz"},
        {"noise at 0", 7, 0.0f, 3, 0.0f, 7, "off"},
        {"noise at 1", 7, 1.0f, 3, 1.0f, 7, "-6.0 dB"},
        {"clicks at 0", 6, 0.0f, 2, 0.0f, 6, "off"},
        {"clicks at an eighth", 6, 0.125f, 2, 0.125f, 6, "12.5 %"},
        {"dust at 0", 5, 0.0f, 1, 0.0f, 5, "off"},
        {"dust half", 5, 0.5f, 1, 0.5f, 5, "-30.0 dB"},
        {"clicks volume low", 12, 0.25f, 6, 0.25f, 12, "-45.0 dB"},
        {"output gain +12", 3, 0.75f, 0, 0.75f, 3, "12.0 dB"},
        {"output gain infinite", 3, INFINITY, 0, 0.0f, 3, "-24.0 dB"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        lofi_rig rig(new_lofi());
        rig.turn(r.tag, r.value);
        EXPECT_EQ(rig.text_of(r.shown_tag), r.text);
        const auto sent = rig.sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].item.parameter, r.index);
        EXPECT_NEAR(sent[0].item.value, r.sent, 1e-6);
        // The parameter entry lands where the view did.
        auto automated = new_lofi();
        automated->set_parameter(r.index, sent[0].item.value);
        EXPECT_EQ(automated->get_parameter(r.index), rig.module->get_parameter(r.index));
    }
    lofi_rig rig(new_lofi());
    rig.turn(10, 0.5f);
    EXPECT_EQ(rig.module->get_settings().low_pass, 2509.0f);
    EXPECT_EQ(rig.module->get_low_pass_copy(), 2509.0f);
    EXPECT_NEAR(rig.control(10)->getValue(), std::cbrt(2499.0f / 19990.0f), 1e-6);
    rig.turn(7, 0.0f);
    EXPECT_EQ(rig.module->get_settings().noise, -120.0f);
    EXPECT_EQ(rig.module->get_output_linear(), 1.0f);
    rig.command_click(10);
    EXPECT_EQ(rig.module->get_settings().low_pass, 20000.0f);
    EXPECT_EQ(rig.control_as<VST::quendel::automation_knob>(10)->target.curve, -2.0f);
}

TEST(LofiModuleEditView, TheModelMenuWritesItsParameterItself) {
    lofi_rig rig(new_lofi());
    ASSERT_TRUE(rig.choose_label(13, "Vinyl 45 2"));
    ASSERT_EQ(rig.f.automation.writes.size(), 1u);
    EXPECT_EQ(rig.f.automation.writes[0].first.parameter, 7);
    EXPECT_FLOAT_EQ(rig.f.automation.writes[0].second, 4.0f / 8.0f);
    EXPECT_TRUE(rig.sent().empty());
    // Automation of the model and the others shows at the next idle.
    rig.automate(1, 0.75f);
    rig.idle();
    EXPECT_EQ(rig.text_of(5), "-15.0 dB");
}

TEST(LofiModuleEditView, TheLowPassAtHalfTheKnobTakesTheTopOff) {
    lofi_rig rig(new_lofi());
    rig.turn(5, 0.0f);   // dust off
    rig.turn(10, 0.5f);  // 2509 Hz
    const std::size_t n = 24000, from = 12000;
    for (const double hz : {500.0, 10000.0}) {
        SCOPED_TRACE(hz);
        const test_signal sine{test_signal::sine, hz, 0.0, 0.25};
        const auto in = generate(sine, n, lofi_rig::rate);
        const auto out = rig.process({in, in});
        const double change = decibels(level_at(out[0], hz, lofi_rig::rate, from) / level_at(in, hz, lofi_rig::rate, from));
        if (hz < 1000.0) {
            EXPECT_NEAR(change, 0.0, 1.0);
        } else {
            EXPECT_LT(change, -10.0);
        }
    }
}

} // namespace
