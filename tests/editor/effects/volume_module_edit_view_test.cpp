// The volume panel: its display and knob against the module's gain, the title strip, presets,
// automation read back, and the sound after a turn of the knob.
#include "editor/effects/volume_module_edit_view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effect_view_rig.h"

namespace {

using namespace effect_test;
using dsp::sampler::volume_dsp_fx_module;
using VST::quendel::volume_module_edit_view;
using volume_rig = effect_view_rig<volume_module_edit_view, volume_dsp_fx_module>;

std::unique_ptr<volume_dsp_fx_module> new_volume(float db = 0.0f) {
    return std::make_unique<volume_dsp_fx_module>("", 0, dsp::sampler::fx_open, db);
}

TEST(VolumeModuleEditView, BuiltInItsOrderWithItsDefaults) {
    volume_rig rig(new_volume());
    ASSERT_NE(rig.view, nullptr);
    EXPECT_EQ(child_tags(*rig.view), (std::vector<int32_t>{0, 1, 2, 11, 21}));
    EXPECT_EQ(rig.control(11)->getViewSize(), CRect(143, 40, 197, 51));
    EXPECT_EQ(rig.control(21)->getViewSize(), CRect(97, 19, 137, 59));
    EXPECT_EQ(rig.control(2)->getViewSize(), CRect(246, 2, 297, 16));
    for (int32_t tag : {11, 21}) {
        EXPECT_EQ(rig.control(tag)->getDefaultValue(), 0.5f) << tag;
        EXPECT_EQ(rig.control(tag)->getValue(), 0.5f) << tag;
    }
    expect_title_strip(rig, 65);
}

TEST(VolumeModuleEditView, DisplayAndKnobEditTheGain) {
    struct row {
        const char* name;
        int32_t tag;
        float value;
        float db;
        const char* text;
        float sent;
    };
    const row rows[] = {
        {"display centre", 11, 0.5f, 0.0f, "0.0 dB", 0.5f},
        {"display bottom", 11, 0.0f, -24.0f, "-24.0 dB", 0.0f},
        {"display top", 11, 1.0f, 24.0f, "24.0 dB", 1.0f},
        {"knob to +12 dB", 21, 0.75f, 12.0f, "12.0 dB", 0.75f},
        {"knob between steps", 21, 0.5021f, 0.1f, "0.1 dB", 24.1f / 48.0f},
        {"display above its range", 11, 1.5f, 24.0f, "24.0 dB", 1.0f},
        {"knob not a number", 21, std::nanf(""), -24.0f, "-24.0 dB", 0.0f},
        {"display infinite", 11, INFINITY, -24.0f, "-24.0 dB", 0.0f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        volume_rig rig(new_volume(3.0f));
        rig.turn(r.tag, r.value);
        EXPECT_NEAR(rig.module->get_volume().get_db(), r.db, 1e-4);
        // The partner follows.
        EXPECT_EQ(rig.control(11)->getValue(), rig.control(21)->getValue());
        EXPECT_EQ(rig.text_of(11), r.text);
        const auto sent = rig.sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].item.parameter, 0);
        EXPECT_NEAR(sent[0].item.value, r.sent, 1e-6);
        EXPECT_EQ(sent[0].item.group_id, rig.module->get_id());
        EXPECT_EQ(sent[0].item.section_id, effect_list_fixture::section_address().section_id);
    }
}

TEST(VolumeModuleEditView, TypingAndResets) {
    volume_rig rig(new_volume(-6.0f));
    rig.type(11, "7.25");
    EXPECT_NEAR(rig.module->get_volume().get_db(), 7.3f, 1e-4);
    EXPECT_EQ(rig.text_of(11), "7.3 dB");
    for (int32_t tag : {11, 21}) {
        SCOPED_TRACE(tag);
        rig.module->set_gain_normalized(0.9f);
        rig.view->update_controls();
        rig.command_click(tag);
        EXPECT_EQ(rig.module->get_volume().get_db(), 0.0f);
        EXPECT_EQ(rig.sent().back().item.value, 0.5f);
    }
}

// Automation and a preset both reach the panel: automation at the next idle, with the changed
// flag cleared; a preset at once, through tag 2.
TEST(VolumeModuleEditView, AutomationAndPresetsShowInThePanel) {
    volume_rig rig(new_volume());
    rig.automate(0, 0.25f);
    EXPECT_TRUE(rig.module->is_changed());
    rig.idle();
    EXPECT_FALSE(rig.module->is_changed());
    EXPECT_EQ(rig.control(11)->getValue(), 0.25f);
    EXPECT_EQ(rig.control(21)->getValue(), 0.25f);
    EXPECT_EQ(rig.text_of(11), "-12.0 dB");

    volume_dsp_fx_module preset("", 0, 0, 18.0f);
    ASSERT_TRUE(rig.load_preset(preset));
    EXPECT_EQ(rig.control(21)->getValue(), 42.0f / 48.0f);
    EXPECT_EQ(rig.text_of(11), "18.0 dB");
    EXPECT_TRUE(rig.sent().empty());
}

TEST(VolumeModuleEditView, TheKnobAtTwelveDecibelsGivesFourTimesTheLevel) {
    volume_rig rig(new_volume());
    rig.turn(21, 0.75f);
    const test_signal sine{test_signal::sine, 440.0, 0.0, 0.1};
    const auto out = rig.process(sine, 48000, 2);
    const auto in = generate(sine, 48000, volume_rig::rate);
    const std::size_t after_ramp = 24000;
    for (std::size_t c = 0; c < 2; ++c)
        EXPECT_NEAR(decibels(rms(out[c], after_ramp) / rms(in, after_ramp)), decibels(4.0), 0.05) << c;
}

} // namespace
