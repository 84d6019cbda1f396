// The bit-reduction panel: depth, rate and drive pairs with their square, fourth-root and
// straight knobs, the interpolation button that sends nothing, and the error the depth adds.
#include "editor/effects/bit_reduction_module_edit_view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effect_view_rig.h"

namespace {

using namespace effect_test;
using dsp::sampler::bit_reduction_dsp_fx_module;
using VST::quendel::bit_reduction_module_edit_view;
using bits_rig = effect_view_rig<bit_reduction_module_edit_view, bit_reduction_dsp_fx_module>;

std::unique_ptr<bit_reduction_dsp_fx_module> new_bits() {
    auto m = bit_reduction_dsp_fx_module::create_default();
    m->set_flags(dsp::sampler::fx_open);
    return m;
}

TEST(BitReductionModuleEditView, BuiltInItsOrderWithItsDefaults) {
    bits_rig rig(new_bits());
    ASSERT_NE(rig.view, nullptr);
    EXPECT_EQ(child_tags(*rig.view), (std::vector<int32_t>{0, 1, 2, 4, 10, 5, 11, 12, 6, 13}));
    const std::pair<int32_t, float> defaults[] = {{4, 1.0f}, {10, 1.0f}, {5, 1.0f}, {11, 1.0f},
                                                  {12, 1.0f}, {6, 0.0f}, {13, 0.0f}};
    for (const auto& [tag, value] : defaults) EXPECT_EQ(rig.control(tag)->getDefaultValue(), value) << tag;
    EXPECT_EQ(rig.control_as<VST::quendel::automation_param_display>(4)->style, 0x100040u);
    EXPECT_EQ(rig.control_as<VST::quendel::automation_knob>(10)->target.curve, -1.0f);
    EXPECT_EQ(rig.control_as<VST::quendel::automation_knob>(11)->target.curve, -3.0f);
    expect_title_strip(rig, 97);
}

TEST(BitReductionModuleEditView, PairsEditTheModule) {
    struct row {
        const char* name;
        int32_t tag;
        float value;
        float bits, rate, drive;
        float knob;  // the tag's value afterwards
        int32_t index;
        float sent;
        const char* text;  // of the pair's display
    };
    const row rows[] = {
        {"depth knob half", 10, 0.5f, 7.5f, 44100, 0, 0.5f, 0, 0.25f, "7.5 bit"},
        {"depth display a quarter", 4, 0.25f, 7.5f, 44100, 0, 0.25f, 0, 0.25f, "7.5 bit"},
        {"depth knob NaN", 10, std::nanf(""), 2, 44100, 0, 0.0f, 0, 0.0f, "2.0 bit"},
        {"rate knob half", 11, 0.5f, 24, 2850, 0, 0.5f, 1, 0.0625f, "2850 Hz"},
        {"rate display top", 5, 1.0f, 24, 44100, 0, 1.0f, 1, 1.0f, "44100 Hz"},
        {"drive knob half", 13, 0.5f, 24, 44100, 24, 0.5f, 2, 0.5f, "24.0 dB"},
        {"drive display above", 6, 2.0f, 24, 44100, 48, 1.0f, 2, 1.0f, "48.0 dB"},
    };
    const int32_t display_of[] = {4, 5, 6};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        bits_rig rig(new_bits());
        rig.turn(r.tag, r.value);
        EXPECT_FLOAT_EQ(rig.module->get_bits(), r.bits);
        EXPECT_FLOAT_EQ(rig.module->get_resample_rate(), r.rate);
        EXPECT_FLOAT_EQ(rig.module->get_output_drive(), r.drive);
        EXPECT_NEAR(rig.control(r.tag)->getValue(), r.knob, 1e-6);
        EXPECT_EQ(rig.text_of(display_of[r.index]), r.text);
        const auto sent = rig.sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].item.parameter, r.index);
        EXPECT_NEAR(sent[0].item.value, r.sent, 1e-6);
        // Automation with the value sent lands on the same setting.
        auto automated = new_bits();
        automated->set_parameter(r.index, sent[0].item.value);
        EXPECT_EQ(automated->get_parameter(r.index), rig.module->get_parameter(r.index));
    }
}

TEST(BitReductionModuleEditView, TheOptionButtonSendsNothing) {
    const std::pair<float, int32_t> rows[] = {{1.0f, 1}, {0.99f, 0}, {0.0f, 0}, {std::nanf(""), 0}};
    for (const auto& [value, options] : rows) {
        SCOPED_TRACE(value);
        bits_rig rig(new_bits());
        rig.module->set_options(value == 1.0f ? 0x6 : 0x7);
        rig.turn(12, value);
        EXPECT_EQ(rig.module->get_options(), options | 0x6);
        EXPECT_TRUE(rig.f.listener.messages.empty());
    }
    // By mouse: each click turns it over.
    bits_rig rig(new_bits());
    const int32_t before = rig.module->get_options() & 1;
    rig.click(12);
    EXPECT_EQ(rig.module->get_options() & 1, 1 - before);
    rig.click(12);
    EXPECT_EQ(rig.module->get_options() & 1, before);
    EXPECT_TRUE(rig.f.listener.messages.empty());
}

// At 44.1 kHz with the rate at its top, 7.5 bits leave an error at least 40 dB above 24 bits'.
TEST(BitReductionModuleEditView, FewerBitsRaiseTheError) {
    const auto error_at = [](float knob) {
        bits_rig rig(new_bits());
        rig.f.chain.set_sample_rate(44100.0f);
        rig.turn(11, 1.0f);
        rig.turn(10, knob);
        const auto in = generate({test_signal::two_tone, 440.0, 1250.0, 0.5}, 22050, 44100.0);
        const auto out = rig.process({in, in});
        std::vector<float> error(in.size());
        for (std::size_t i = 0; i < in.size(); ++i) error[i] = out[0][i] - in[i];
        return rms(error, 11025);
    };
    const double full = error_at(1.0f), reduced = error_at(0.5f);
    EXPECT_GT(decibels(reduced / std::max(full, 1e-12)), 40.0);
}

} // namespace
