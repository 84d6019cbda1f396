// The spread panel: its pair, typing into the display, and the audio it leaves as it is.
#include "editor/effects/spread_module_edit_view.h"

#include <gtest/gtest.h>

#include "effect_view_rig.h"

namespace {

using namespace effect_test;
using dsp::sampler::spread_dsp_fx_module;
using VST::quendel::spread_module_edit_view;
using spread_rig = effect_view_rig<spread_module_edit_view, spread_dsp_fx_module>;

std::unique_ptr<spread_dsp_fx_module> new_spread(float spread = 0.0f) {
    return std::make_unique<spread_dsp_fx_module>("", 0, dsp::sampler::fx_open, spread);
}

TEST(SpreadModuleEditView, TheSpreadPair) {
    spread_rig rig(new_spread());
    ASSERT_NE(rig.view, nullptr);
    EXPECT_EQ(child_tags(*rig.view), (std::vector<int32_t>{0, 1, 2, 11, 21}));
    EXPECT_EQ(rig.text_of(11), "0.0 %");
    rig.type(11, "12.345");
    EXPECT_FLOAT_EQ(rig.module->spread().get(), 12.3f);
    EXPECT_EQ(rig.text_of(11), "12.3 %");
    ASSERT_EQ(rig.sent().size(), 1u);
    EXPECT_EQ(rig.sent()[0].item.parameter, 0);
    EXPECT_FLOAT_EQ(rig.sent()[0].item.value, 0.123f);
    EXPECT_FLOAT_EQ(rig.control(21)->getValue(), 0.123f);
    // A reset gives 50 %, where a new insert starts at 0.
    rig.command_click(21);
    EXPECT_FLOAT_EQ(rig.module->spread().get(), 50.0f);
    rig.turn(21, 2.0f);
    EXPECT_FLOAT_EQ(rig.module->spread().get(), 100.0f);
    expect_title_strip(rig, 65);
}

TEST(SpreadModuleEditView, TheAudioPassesAsItIs) {
    for (const float spread : {0.0f, 0.5f, 1.0f}) {
        spread_rig rig(new_spread());
        rig.turn(11, spread);
        const auto l = generate({test_signal::noise, 0, 0, 0.7}, 2048, spread_rig::rate, 1);
        const auto r = generate({test_signal::noise, 0, 0, 0.7}, 2048, spread_rig::rate, 2);
        const auto out = rig.process({l, r});
        EXPECT_EQ(out[0], l);
        EXPECT_EQ(out[1], r);
    }
}

} // namespace
