// The analog-clipper panel: the threshold pair tapered the other way round, the rate's pair
// giving way to the note-value menu while synced (sent as parameter 5), and the defaults.
#include "editor/effects/analog_clipper_module_edit_view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "controls/automation_option_menu.h"
#include "effect_view_rig.h"

namespace {

using namespace effect_test;
using dsp::sampler::analog_clipper_dsp_fx_module;
using VST::quendel::analog_clipper_module_edit_view;
using clipper_rig = effect_view_rig<analog_clipper_module_edit_view, analog_clipper_dsp_fx_module>;

// The insert's values, free running unless asked.
std::unique_ptr<analog_clipper_dsp_fx_module> new_clipper(uint32_t options = 0) {
    return std::make_unique<analog_clipper_dsp_fx_module>("", 0, dsp::sampler::fx_open, 21, options, -20.0f, 9.0f,
                                                          90.0f, 8.0f, 0.0f, nullptr);
}

TEST(AnalogClipperModuleEditView, BuiltInItsOrderWithItsDefaults) {
    clipper_rig rig(new_clipper());
    ASSERT_NE(rig.view, nullptr);
    EXPECT_EQ(child_tags(*rig.view), (std::vector<int32_t>{0, 1, 2, 11, 12, 13, 14, 15, 16, 17, 21, 22, 23, 24}));
    const std::pair<int32_t, float> defaults[] = {{11, 0.52380955f}, {12, 0.75f}, {13, 1.0f},  {14, 0.8f},
                                                  {16, 0.0f},        {17, 0.5f},  {21, 0.14372098f},
                                                  {22, 0.75f},       {23, 1.0f},  {24, 0.92831778f}};
    for (const auto& [tag, value] : defaults) {
        EXPECT_NEAR(rig.control(tag)->getDefaultValue(), value, 1e-6) << tag;
        EXPECT_NEAR(rig.control(tag)->getValue(), value, 1e-6) << tag;
    }
    EXPECT_EQ(rig.text_of(11), "-20.0 dB");
    EXPECT_EQ(rig.text_of(14), "8.00 Hz");
    EXPECT_EQ(rig.control_as<VST::quendel::automation_knob>(21)->target.curve, 2.0f);
    EXPECT_EQ(rig.control_as<VST::quendel::automation_knob>(24)->target.curve, -2.0f);
    EXPECT_EQ(rig.view->get_tempo_menu()->target.parameter, 6);
    expect_title_strip(rig, 97);
}

TEST(AnalogClipperModuleEditView, PairsEditTheModule) {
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
        {"threshold knob half", 21, 0.5f, 0, 33.3f / 42.0f, 11, "-8.7 dB"},
        {"threshold display", 11, 0.5f, 0, 0.5f, 11, "-21.0 dB"},
        {"gain knob", 22, 0.5f, 1, 0.5f, 12, "6.0 dB"},
        {"amount display", 13, 0.5f, 2, 0.5f, 13, "45.0 %"},
        {"rate knob half", 24, 0.5f, 3, 0.125f, 14, "1.25 Hz"},
        {"rate display NaN", 14, std::nanf(""), 3, 0.0f, 14, "0.00 Hz"},
        {"output display", 17, 0.75f, 4, 0.75f, 17, "12.0 dB"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        clipper_rig rig(new_clipper());
        rig.turn(r.tag, r.value);
        EXPECT_EQ(rig.text_of(r.display), r.text);
        const auto sent = rig.sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].item.parameter, r.index);
        EXPECT_NEAR(sent[0].item.value, r.sent, 1e-6);
    }
    clipper_rig rig(new_clipper());
    rig.turn(21, 0.5f);
    EXPECT_NEAR(rig.control(21)->getValue(), 0.4984f, 1e-4);
    EXPECT_FLOAT_EQ(rig.module->threshold.get_db(), -8.7f);
    rig.turn(17, 0.75f);
    EXPECT_FLOAT_EQ(rig.module->get_output_factor(), 4.0f);
}

TEST(AnalogClipperModuleEditView, SyncSwapsTheRateForTheNoteValueAndIsSent) {
    clipper_rig rig(new_clipper());
    const auto shown = [&rig](int32_t tag) { return rig.control(tag)->isVisible(); };
    EXPECT_TRUE(shown(14) && shown(24) && !shown(15));
    rig.click(16);
    EXPECT_EQ(rig.module->option_word.load() & 1u, 1u);
    EXPECT_TRUE(!shown(14) && !shown(24) && shown(15));
    EXPECT_EQ(rig.control(15)->getViewSize(), rig.control(14)->getViewSize());
    ASSERT_EQ(rig.sent().size(), 1u);
    EXPECT_EQ(rig.sent()[0].item.parameter, 5);
    EXPECT_EQ(rig.sent()[0].item.value, 1.0f);
    // Automation turns it off again: shown at the next idle.
    rig.automate(5, 0.0f);
    EXPECT_EQ(rig.module->option_word.load() & 1u, 0u);
    EXPECT_TRUE(rig.module->is_changed());
    rig.idle();
    EXPECT_FALSE(rig.module->is_changed());
    EXPECT_EQ(rig.module->option_word.load() & 1u, 0u);
    EXPECT_TRUE(shown(14) && shown(24) && !shown(15));
    EXPECT_EQ(rig.control(16)->getValue(), 0.0f);
    // Folded, none.
    rig.turn(1, 0.0f);
    for (int32_t tag : {11, 14, 15, 16, 17, 21, 24}) EXPECT_FALSE(shown(tag)) << tag;
}

} // namespace
