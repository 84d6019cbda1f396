// The noise-reduction panel: its threshold pair, presets from the temporary folder, and the
// audio it leaves as it is.
#include "editor/effects/noise_reduction_module_edit_view.h"

#include <gtest/gtest.h>

#include "editor/menus/standard_presets_menu.h"
#include "effect_view_rig.h"

namespace {

using namespace effect_test;
using dsp::sampler::noise_reduction_dsp_fx_module;
using VST::quendel::noise_reduction_module_edit_view;
using noise_rig = effect_view_rig<noise_reduction_module_edit_view, noise_reduction_dsp_fx_module>;

std::unique_ptr<noise_reduction_dsp_fx_module> new_noise(float db = 0.0f) {
    return std::make_unique<noise_reduction_dsp_fx_module>("", 0, dsp::sampler::fx_open, db);
}

TEST(NoiseReductionModuleEditView, TheThresholdPair) {
    noise_rig rig(new_noise());
    ASSERT_NE(rig.view, nullptr);
    EXPECT_EQ(child_tags(*rig.view), (std::vector<int32_t>{0, 1, 2, 11, 21}));
    EXPECT_EQ(rig.control(11)->getValue(), 1.0f) << "a new module at 0 dB";
    EXPECT_EQ(rig.text_of(11), "0.0 dB");
    EXPECT_EQ(rig.control(11)->getDefaultValue(), 0.5f);
    EXPECT_EQ(rig.control(21)->getDefaultValue(), 0.5f);
    const std::tuple<int32_t, float, const char*, float> rows[] = {
        {21, 0.5f, "-60.0 dB", 0.5f}, {11, 0.0f, "-120.0 dB", 0.0f}, {11, 0.25f, "-90.0 dB", 0.25f},
        {21, std::nanf(""), "-120.0 dB", 0.0f}};
    for (const auto& [tag, value, text, sent] : rows) {
        SCOPED_TRACE(text);
        noise_rig r(new_noise());
        r.turn(tag, value);
        EXPECT_EQ(r.text_of(11), text);
        EXPECT_EQ(r.control(21)->getValue(), r.control(11)->getValue());
        ASSERT_EQ(r.sent().size(), 1u);
        EXPECT_FLOAT_EQ(r.sent()[0].item.value, sent);
        EXPECT_FALSE(r.module->is_changed()) << "the view's write marks nothing";
    }
    expect_title_strip(rig, 65);
}

TEST(NoiseReductionModuleEditView, TheAudioPassesAsItIs) {
    for (const float threshold : {0.0f, 0.5f, 1.0f}) {
        noise_rig rig(new_noise());
        rig.turn(21, threshold);
        const auto in = generate({test_signal::noise, 0, 0, 0.7}, 2048, noise_rig::rate);
        const auto out = rig.process({in, in});
        EXPECT_EQ(out[0], in);
        EXPECT_EQ(out[1], in);
    }
}

} // namespace
