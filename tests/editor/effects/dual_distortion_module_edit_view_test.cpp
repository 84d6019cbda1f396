// The dual-distortion panel: five display and knob pairs, the breakpoint's square taper, the
// update byte raised by every parameter but the output gain.
#include "editor/effects/dual_distortion_module_edit_view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effect_view_rig.h"

namespace {

using namespace effect_test;
using dsp::sampler::dual_distortion_dsp_fx_module;
using VST::quendel::dual_distortion_module_edit_view;
using dual_rig = effect_view_rig<dual_distortion_module_edit_view, dual_distortion_dsp_fx_module>;

std::unique_ptr<dual_distortion_dsp_fx_module> new_dual() {
    auto m = dual_distortion_dsp_fx_module::create_default();
    m->set_flags(dsp::sampler::fx_open);
    return m;
}

TEST(DualDistortionModuleEditView, BuiltInItsOrderWithItsDefaults) {
    dual_rig rig(new_dual());
    ASSERT_NE(rig.view, nullptr);
    EXPECT_EQ(child_tags(*rig.view), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_NEAR(rig.control(3)->getDefaultValue(), 0.24924925f, 1e-7);
    EXPECT_NEAR(rig.control(8)->getDefaultValue(), 0.49924868f, 1e-7);
    for (int32_t tag : {4, 5, 6, 7, 9, 10, 11, 12}) EXPECT_EQ(rig.control(tag)->getDefaultValue(), 0.5f) << tag;
    EXPECT_EQ(rig.control_as<VST::quendel::automation_knob>(8)->target.curve, -1.0f);
    expect_title_strip(rig, 97);
}

TEST(DualDistortionModuleEditView, PairsEditTheModule) {
    struct row {
        const char* name;
        int32_t tag;
        float value;
        int32_t index;
        float sent;
        int32_t display;
        const char* text;
        bool update;  // the update byte raised
    };
    const row rows[] = {
        {"breakpoint knob half", 8, 0.5f, 0, 0.25f, 3, "5015 Hz", true},
        {"breakpoint knob above", 8, 1.3f, 0, 1.0f, 3, "20000 Hz", true},
        {"breakpoint display NaN", 3, std::nanf(""), 0, 0.0f, 3, "20 Hz", true},
        {"drive a display", 4, 0.75f, 1, 0.75f, 4, "12.0 dB", true},
        {"drive b knob", 10, 0.25f, 2, 0.25f, 5, "-12.0 dB", true},
        {"hi tone knob", 11, 1.0f, 3, 1.0f, 6, "12.0 dB", true},
        {"output display +6", 7, 0.625f, 4, 0.625f, 7, "6.0 dB", false},
        {"output knob", 12, 0.0f, 4, 0.0f, 7, "-24.0 dB", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        dual_rig rig(new_dual());
        // A block clears the start's update byte.
        rig.process(test_signal{test_signal::sine, 440, 0, 0.1}, 64, 2);
        ASSERT_FALSE(rig.module->needs_update());
        rig.turn(r.tag, r.value);
        EXPECT_EQ(rig.text_of(r.display), r.text);
        EXPECT_EQ(rig.module->needs_update(), r.update);
        const auto sent = rig.sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].item.parameter, r.index);
        EXPECT_NEAR(sent[0].item.value, r.sent, 1e-6);
    }
    dual_rig rig(new_dual());
    rig.turn(8, 0.5f);
    EXPECT_EQ(rig.module->get_breakpoint(), 5015.0f);
    EXPECT_FLOAT_EQ(rig.control(8)->getValue(), 0.5f);
    EXPECT_FLOAT_EQ(rig.control(3)->getValue(), 0.25f);
    rig.turn(7, 0.625f);
    EXPECT_FLOAT_EQ(rig.module->get_output_gain(), 6.0f);
    EXPECT_FLOAT_EQ(rig.module->get_processing_gain(), 1.0f);
    // Resets and automation.
    rig.command_click(8);
    EXPECT_EQ(rig.module->get_breakpoint(), 5000.0f);
    rig.automate(1, 0.25f);
    rig.idle();
    EXPECT_EQ(rig.text_of(4), "-12.0 dB");
    EXPECT_EQ(rig.control(9)->getValue(), 0.25f);
}

} // namespace
