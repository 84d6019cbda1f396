// The XY panorama panel: its two pan displays, pan left sent under both its indices, the
// difference meter drawn again only when a pan moved, the on/off button by channel count, and
// centred pans giving equal outputs.
#include "editor/effects/xy_panorama_module_edit_view.h"

#include <gtest/gtest.h>

#include "controls/difference_meter.h"
#include "effect_view_rig.h"

namespace {

using namespace effect_test;
using dsp::sampler::audio_channel_info;
using dsp::sampler::xy_panorama_dsp_fx_module;
using VST::quendel::xy_panorama_module_edit_view;
using xy_rig = effect_view_rig<xy_panorama_module_edit_view, xy_panorama_dsp_fx_module>;

// As a new insert: the left input at the left, the right at the right.
std::unique_ptr<xy_panorama_dsp_fx_module> new_xy(float left = -100.0f, float right = 100.0f) {
    return std::make_unique<xy_panorama_dsp_fx_module>("", 0, dsp::sampler::fx_open, left, right);
}

TEST(XyPanoramaModuleEditView, BuiltInItsOrderWithItsDefaults) {
    xy_rig rig(new_xy());
    ASSERT_NE(rig.view, nullptr);
    EXPECT_EQ(child_tags(*rig.view), (std::vector<int32_t>{0, 1, 2, 11, 12, 15}));
    EXPECT_EQ(rig.control(11)->getDefaultValue(), 0.0f);
    EXPECT_EQ(rig.control(12)->getDefaultValue(), 1.0f);
    EXPECT_EQ(rig.text_of(11), "100 L");
    EXPECT_EQ(rig.text_of(12), "100 R");
    VST::Controls::difference_meter* meter = rig.view->get_meter();
    EXPECT_EQ(meter->getViewSize(), CRect(66, 22, 240, 34));
    EXPECT_EQ(meter->lit_offset, 12);
    EXPECT_EQ(meter->first_level, 0.0f);
    EXPECT_EQ(meter->second_level, 1.0f);
    expect_title_strip(rig, 50);
    rig.turn(1, 0.0f);
    EXPECT_FALSE(meter->isVisible());
}

TEST(XyPanoramaModuleEditView, PansEditTheModuleAndPanLeftIsSentTwice) {
    struct row {
        const char* name;
        int32_t tag;
        float value;
        float left, right;
        const char* text;
        std::vector<std::pair<int32_t, float>> sent;
    };
    const row rows[] = {
        {"left a quarter", 11, 0.25f, -50, 100, "50 L", {{0, 0.25f}, {2, 0.25f}}},
        {"left centred", 11, 0.5f, 0, 100, "< C >", {{0, 0.5f}, {2, 0.5f}}},
        {"left NaN", 11, std::nanf(""), -100, 100, "100 L", {{0, 0.0f}, {2, 0.0f}}},
        {"right 0.8", 12, 0.8f, -100, 60, "60 R", {{1, 0.8f}}},
        {"right beyond", 12, 7.0f, -100, 100, "100 R", {{1, 1.0f}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        xy_rig rig(new_xy());
        rig.turn(r.tag, r.value);
        EXPECT_FLOAT_EQ(rig.module->get_x(), r.left);
        EXPECT_FLOAT_EQ(rig.module->get_y(), r.right);
        EXPECT_EQ(rig.text_of(r.tag), r.text);
        const auto sent = rig.sent();
        ASSERT_EQ(sent.size(), r.sent.size());
        for (std::size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].item.parameter, r.sent[i].first);
            EXPECT_FLOAT_EQ(sent[i].item.value, r.sent[i].second);
        }
        EXPECT_FLOAT_EQ(rig.view->get_meter()->first_level, (r.left + 100) * 0.005f);
        EXPECT_FLOAT_EQ(rig.view->get_meter()->second_level, (r.right + 100) * 0.005f);
    }
}

// Counted over idle passes: the meter is drawn when a pan moved, and not while nothing does.
TEST(XyPanoramaModuleEditView, TheMeterIsDrawnAgainOnlyWhenAPanMoves) {
    xy_rig rig(new_xy());
    VST::Controls::difference_meter* meter = rig.view->get_meter();
    rig.idle(3);
    EXPECT_FALSE(meter->isDirty());
    // The same pans read again (a redraw of the view, a bypass) leave it as drawn.
    rig.view->update_controls();
    rig.turn(0, 1.0f);
    EXPECT_FALSE(meter->isDirty());
    rig.automate(1, 0.25f);
    rig.idle();
    EXPECT_EQ(meter->second_level, 0.25f);
    EXPECT_FALSE(meter->isDirty()) << "drawn at the pass";
    rig.automate(1, 0.25f);
    rig.view->isDirty();
    EXPECT_FALSE(meter->isDirty()) << "the same value again";
    rig.automate(2, 0.75f);
    rig.view->isDirty();
    EXPECT_TRUE(meter->isDirty());
    EXPECT_EQ(rig.text_of(11), "50 R");
}

TEST(XyPanoramaModuleEditView, TheOnOffButtonWorksOnlyOnTwoChannels) {
    const std::pair<audio_channel_info, bool> rows[] = {{audio_channel_info(1), true},
                                                        {audio_channel_info(0), false},
                                                        {audio_channel_info::from_channel_count(6), false},
                                                        {audio_channel_info(-1, 0), false}};
    for (const auto& [layout, enabled] : rows) {
        SCOPED_TRACE(layout.get_layout_id());
        xy_rig rig(new_xy(), layout);
        EXPECT_EQ(rig.view->get_bypass_button()->isEnabled(), enabled);
        for (int32_t tag : {11, 12, 15}) EXPECT_TRUE(rig.control(tag)->isVisible()) << tag;
    }
}

TEST(XyPanoramaModuleEditView, BothPansCentredGiveEqualOutputs) {
    xy_rig rig(new_xy());
    rig.turn(11, 0.5f);
    rig.turn(12, 0.5f);
    const auto left = generate({test_signal::sine, 440, 0, 0.5}, 24000, xy_rig::rate);
    const auto right = generate({test_signal::noise, 0, 0, 0.3}, 24000, xy_rig::rate);
    const auto out = rig.process({left, right});
    for (std::size_t i = 12000; i < left.size(); ++i) ASSERT_FLOAT_EQ(out[0][i], out[1][i]) << i;
    EXPECT_GT(rms(out[0], 12000), 0.1);
}

} // namespace
