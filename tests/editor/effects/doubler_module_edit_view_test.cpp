// The doubler panel: construction and defaults, the delay's texts and its linear knob over the
// time value's range, the panorama's texts, the polarity button (no message, the delay rebuilt),
// the sync swap with the delay rebuilt, the panorama on stereo chains only, and the sound: the
// mix's ends, and an impulse's copy 2500 ms later, negated by the polarity button.
#include "editor/effects/doubler_module_edit_view.h"

#include <gtest/gtest.h>

#include "modulation_panel_checks.h"

namespace {

using namespace effect_test;
using dsp::sampler::audio_channel_info;
using dsp::sampler::doubler_dsp_fx_module;
using VST::quendel::doubler_module_edit_view;
using doubler_rig = effect_view_rig<doubler_module_edit_view, doubler_dsp_fx_module>;

// Free running, centred, 20 % wet; a delay as long as given (the rate sizes the rings for it).
std::unique_ptr<doubler_dsp_fx_module> new_doubler(float delay_ms = 125.0f, float mix = 20.0f) {
    return std::make_unique<doubler_dsp_fx_module>("", 0, dsp::sampler::fx_open, 0, 21, delay_ms, 0.0f, mix,
                                                   nullptr);
}

TEST(DoublerModuleEditView, BuiltInItsOrderWithItsDefaults) {
    doubler_rig rig(new_doubler());
    ASSERT_NE(rig.view, nullptr);
    EXPECT_EQ(child_tags(*rig.view), (std::vector<int32_t>{0, 1, 2, 11, 15, 18, 16, 21, 22, 23, 24, 25}));
    const std::pair<int32_t, float> defaults[] = {{11, 0.025f}, {18, 0.0f}, {16, 0.5f}, {21, 0.025f},
                                                  {22, 0.5f},   {23, 0.2f}, {24, 0.2f}};
    for (const auto& [tag, value] : defaults) {
        EXPECT_NEAR(rig.control(tag)->getDefaultValue(), value, 1e-6) << tag;
        EXPECT_NEAR(rig.control(tag)->getValue(), value, 1e-6) << tag;
    }
    EXPECT_EQ(rig.text_of(11), "125.0 ms");
    EXPECT_EQ(rig.text_of(16), "< C >");
    EXPECT_EQ(rig.text_of(23), "20.0 %");
    expect_title_strip(rig, 122);
}

TEST(DoublerModuleEditView, DelayAndPanoramaTexts) {
    struct row {
        int32_t tag;
        float value;
        int32_t display;
        const char* text;
    };
    const row rows[] = {
        {11, 99.9f / 5000.0f, 11, "99.90 ms"},
        {11, 100.0f / 5000.0f, 11, "100.0 ms"},
        {11, 0.2f, 11, "1.000 s"},
        {11, 1.0f, 11, "5.000 s"},
        {16, 0.5f, 16, "< C >"},
        {16, 0.498f, 16, "< C >"},
        {16, 0.0f, 16, "100 L"},
        {22, 1.0f, 16, "100 R"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        doubler_rig rig(new_doubler());
        rig.turn(r.tag, r.value);
        EXPECT_EQ(rig.text_of(r.display), r.text);
    }
    // The display's own text between the module's 0.1 ms steps (a value from automation).
    doubler_rig rig(new_doubler());
    rig.control(11)->setValue(99.99f / 5000.0f);
    EXPECT_EQ(rig.text_of(11), "99.99 ms");
}

TEST(DoublerModuleEditView, TheDelayKnobAndTheFlagOfANewDelay) {
    doubler_rig rig(new_doubler());
    rig.process(test_signal{}, 64, 2);
    EXPECT_FALSE(rig.module->is_delay_changed());
    rig.turn(21, 0.5f);
    EXPECT_FLOAT_EQ(rig.module->get_delay_ms(), 2500.0f);
    EXPECT_TRUE(rig.module->is_delay_changed());
    ASSERT_EQ(rig.sent().size(), 1u);
    EXPECT_EQ(rig.sent()[0].item.parameter, 0);
    EXPECT_FLOAT_EQ(rig.sent()[0].item.value, 0.5f);
    rig.process(test_signal{}, 64, 2);
    // Panorama and mix do not rebuild the delay.
    rig.turn(22, 0.2f);
    rig.turn(24, 0.7f);
    EXPECT_FALSE(rig.module->is_delay_changed());
    EXPECT_EQ(rig.text_of(23), "70.0 %");
    EXPECT_EQ(rig.sent().back().item.parameter, 2);
    // The polarity: the mode's bit 1, the delay rebuilt, nothing sent.
    rig.forget_messages();
    rig.click(25);
    EXPECT_EQ(rig.module->get_mode() & doubler_dsp_fx_module::mode_invert,
              doubler_dsp_fx_module::mode_invert);
    EXPECT_TRUE(rig.module->is_delay_changed());
    EXPECT_EQ(rig.control(25)->getValue(), 1.0f);
    EXPECT_TRUE(rig.sent().empty());
    rig.process(test_signal{}, 64, 2);
    rig.click(18);
    EXPECT_TRUE(rig.module->is_delay_changed());
}

TEST(DoublerModuleEditView, SyncSwapsTheDelayAndPanoramaIsStereoOnly) {
    doubler_rig rig(new_doubler());
    expect_sync_swap(rig, 18, 3, {11, 21}, 15);
    expect_stereo_only<doubler_rig>(
        [](audio_channel_info layout) { return std::make_unique<doubler_rig>(new_doubler(), layout); },
        {16, 22});
}

TEST(DoublerModuleEditView, TheMixEndsAsHeard) {
    doubler_rig rig(new_doubler(40.0f));
    expect_dry_wet_ends(rig, 24);
}

// The rings are sized for 5000 ms at the rate, so that 2500 ms needs no growth.
TEST(DoublerModuleEditView, AnImpulsesCopyTwoAndAHalfSecondsLaterAndNegated) {
    for (const bool inverted : {false, true}) {
        SCOPED_TRACE(inverted);
        doubler_rig rig(new_doubler(5000.0f, 20.0f));
        rig.turn(21, 0.5f);
        rig.turn(24, 1.0f);
        if (inverted) rig.click(25);
        std::vector<float> in(121000, 0.0f);
        in[0] = 1.0f;
        const auto out = rig.process({in, in});
        std::size_t at = 1;
        for (std::size_t i = 1; i < out[0].size(); ++i)
            if (std::fabs(out[0][i]) > std::fabs(out[0][at])) at = i;
        EXPECT_NEAR(double(at), 120000.0, 1.0);
        EXPECT_GT(std::fabs(out[0][at]), 0.5f);
        EXPECT_EQ(out[0][at] < 0.0f, inverted);
    }
}

} // namespace
