// The calibration panel: its controls, the signal and channel menus as the pop-up shows them and
// what they write, the channel menu rebuilt from the module's layout, the bars fed by the
// module's meters, and the sound of a chosen signal on one channel.
#include "editor/effects/calibration_module_edit_view.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "base/test_wait.h"
#include "controls/automated_menus.h"
#include "controls/vu_meter.h"
#include "editor/effects/dynamics_view_controls.h"
#include "tool_panel_rigs.h"

namespace {

using namespace tool_test;

// The pop-up's lines without their check marks.
std::string calibration_items(const std::string& dump) {
    std::istringstream in(dump);
    std::string line, out;
    while (std::getline(in, line)) out += (line.rfind("[", 0) == 0 ? line.substr(4) : line) + "\n";
    return out;
}

// The menu control's pop-up as the responder saw it (dismissed).
std::string calibration_popup(calibration_rig& rig, int32_t tag) {
    rig.responder.dismiss();
    rig.click(tag);
    rig.idle();
    return calibration_items(rig.responder.last_menu());
}

bool calibration_loaded(calibration_dsp_fx_module& m, int32_t source) {
    return testing_support::wait_until([&] { return !m.is_load_pending() && m.get_loaded_index() == source; });
}

TEST(CalibrationModuleEditView, BuiltInItsOrder) {
    tool_content content;
    calibration_rig rig(new_calibration(content), layout_of_channels(2));
    ASSERT_NE(rig.view, nullptr);
    EXPECT_EQ(effect_test::child_tags(*rig.view),
              (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 31, 32, 33, 34, 35, 36, 37, 38, 39}));
    EXPECT_EQ(rig.control(3)->getViewSize(), CRect(162, 36, 216, 47));
    EXPECT_EQ(rig.control(4)->getViewSize(), CRect(17, 35, 145, 48));
    EXPECT_EQ(rig.control(5)->getViewSize(), CRect(234, 36, 288, 47));
    EXPECT_EQ(rig.text_of(3), "-24.0 dB");
    EXPECT_EQ(rig.control(4)->bitmap_offsets[0], CPoint(291, 795));
    EXPECT_EQ(rig.control(5)->bitmap_offsets[0], CPoint(293, 86));
    effect_test::expect_title_strip(rig, 89);
}

TEST(CalibrationModuleEditView, TheMenusListTheSignalsAndTheChainsChannels) {
    tool_content content;
    struct row {
        const char* name;
        int32_t channels;
        const char* items;
    };
    const row rows[] = {
        {"stereo", 2, "All Channels\n-----\nL\nR\n"},
        {"mono", 1, "All Channels\n-----\nC\n"},
        {"no layout", 0, "All Channels\n-----\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        calibration_rig rig(new_calibration(content), layout_of_channels(r.channels));
        EXPECT_EQ(calibration_popup(rig, 5), r.items);
    }
    calibration_rig rig(new_calibration(content), layout_of_channels(2));
    EXPECT_EQ(calibration_popup(rig, 4), "Sine 1 KHz\n-----\nWhite Noise\nPink Noise\n");
}

TEST(CalibrationModuleEditView, MenuChoicesWriteTheirParameters) {
    tool_content content;
    struct row {
        int32_t tag;
        const char* item;
        int32_t parameter;
        float written;
    };
    const row rows[] = {
        {4, "White Noise", 2, 0.5f}, {4, "Pink Noise", 2, 1.0f},   {4, "Sine 1 KHz", 2, 0.0f},
        {5, "R", 1, 2.0f / 44.0f},   {5, "L", 1, 1.0f / 44.0f},    {5, "All Channels", 1, 0.0f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.item);
        calibration_rig rig(new_calibration(content), layout_of_channels(2));
        rig.f.automation.writes.clear();
        rig.choose(r.tag, r.item);
        ASSERT_EQ(rig.f.automation.writes.size(), 1u);
        EXPECT_EQ(rig.f.automation.writes[0].first.parameter, r.parameter);
        EXPECT_EQ(rig.f.automation.writes[0].first.group_id, rig.module->get_id());
        EXPECT_FLOAT_EQ(rig.f.automation.writes[0].second, r.written);
    }
    // The next signal from the sine skips the separator.
    calibration_rig rig(new_calibration(content), layout_of_channels(2));
    rig.f.automation.reading = {1, 0.0};
    rig.view->get_signal_menu()->update();
    ASSERT_EQ(rig.view->get_signal_menu()->get_text(), "Sine 1 KHz");
    rig.f.automation.writes.clear();
    rig.view->get_signal_menu()->select_next();
    ASSERT_FALSE(rig.f.automation.writes.empty());
    EXPECT_FLOAT_EQ(rig.f.automation.writes.back().second, 0.5f);
}

// The menu follows the module's layout: rebuilt at the idle after a change and again as it
// opens, so no item names a channel the chain no longer has; the module's own return to all
// channels shows.
TEST(CalibrationModuleEditView, TheChannelMenuFollowsTheLayout) {
    tool_content content;
    calibration_rig rig(new_calibration(content), layout_of_channels(2));
    rig.automate(1, 2.0f / 44.0f);
    ASSERT_EQ(rig.module->get_channel(), 1);
    rig.f.chain.set_channel_info(layout_of_channels(1));
    rig.idle(2);
    EXPECT_EQ(rig.module->get_channel(), -1) << "the module's rule: back to all channels";
    EXPECT_EQ(rig.view->get_channel_menu()->configuration, layout_of_channels(1));
    EXPECT_EQ(calibration_popup(rig, 5), "All Channels\n-----\nC\n");
    EXPECT_EQ(rig.view->get_laid_out(), 1);
    // The configuration overwritten behind the menu's back: the pop-up is built from it.
    rig.view->get_channel_menu()->configuration = layout_of_channels(2);
    EXPECT_EQ(calibration_popup(rig, 5), "All Channels\n-----\nL\nR\n");
}

TEST(CalibrationModuleEditView, TheLevelDisplayWritesTheModule) {
    tool_content content;
    calibration_rig rig(new_calibration(content), layout_of_channels(2));
    rig.module->clear_changed();
    rig.turn(3, 100.0f / 120.0f);
    EXPECT_FLOAT_EQ(rig.module->get_volume_db(), -20.0f);
    EXPECT_FALSE(rig.module->is_changed());
    const auto sent = rig.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].item.parameter, 0);
    EXPECT_FLOAT_EQ(sent[0].item.value, 100.0f / 120.0f);
    EXPECT_EQ(rig.text_of(3), "-20.0 dB");
    // Automation reaches the display at the next idle.
    rig.automate(0, 0.5f);
    rig.idle();
    EXPECT_EQ(rig.text_of(3), "-60.0 dB");
}

// White noise at -20 dB on R of a stereo chain: the left stays silent, the right carries the
// noise at -20 dB of what it carries at 0 dB; each bar shows its channel's meter.
TEST(CalibrationModuleEditView, ASignalOnOneChannelSoundsThereAndItsBarMoves) {
    tool_content content;
    calibration_rig rig(new_calibration(content), layout_of_channels(2));
    rig.automate(2, 0.5f);
    ASSERT_TRUE(calibration_loaded(*rig.module, calibration_dsp_fx_module::source_white_noise));
    rig.automate(1, 2.0f / 44.0f);
    const auto level_at = [&](float control) {
        rig.turn(3, control);
        const auto out = rig.process(std::vector<std::vector<float>>(2, std::vector<float>(9600, 0.0f)));
        for (float x : out[0]) EXPECT_EQ(x, 0.0f);
        return effect_test::rms(out[1], 4800);
    };
    const double full = level_at(1.0f);
    const double low = level_at(100.0f / 120.0f);
    ASSERT_GT(full, 0.1);
    EXPECT_NEAR(low / full, std::exp2(-20.0 / 6.0), 0.002);
    rig.idle();
    EXPECT_EQ(rig.view->get_bar(0)->getValue(), 0.0f);
    EXPECT_GT(rig.view->get_bar(1)->getValue(), 0.0f);
    EXPECT_FLOAT_EQ(rig.view->get_bar(1)->getValue(), VST::quendel::meter_value(rig.module->get_meter(1).get_peak()));
}

} // namespace
