// The metronome panel on the driver's fake clock with its module processing blocks at 48 kHz:
// the signature displays as typed and stepped, the tempo and the module's clock, the tick lamp
// lit by the clicks and dark again after a tenth of a second, the host sync that hands the
// displays to the host's clock, and the fold that keeps the lamp.
#include "editor/effects/metronome_module_edit_view.h"

#include <gtest/gtest.h>

#include "controls/buttons.h"
#include "controls/control_style.h"
#include "tool_panel_rigs.h"

namespace {

using namespace tool_test;
using VST::quendel::automation_param_display;

// Silence through the chain until the module reports a click (at most `frames`).
bool metronome_until_click(metronome_rig& rig, std::size_t frames) {
    for (std::size_t at = 0; at < frames; at += metronome_rig::block) {
        rig.process({std::vector<float>(metronome_rig::block, 0.0f), std::vector<float>(metronome_rig::block, 0.0f)});
        if (rig.module->get_last_click_kind() != metronome_dsp_fx_module::beat_none) return true;
    }
    return false;
}

TEST(MetronomeModuleEditView, BuiltInItsOrderWithItsDefaults) {
    tool_content content;
    metronome_rig rig(new_metronome(content), layout_of_channels(2));
    ASSERT_NE(rig.view, nullptr);
    EXPECT_EQ(effect_test::child_tags(*rig.view), (std::vector<int32_t>{0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(rig.control(3)->getViewSize(), CRect(126, 40, 149, 51));
    EXPECT_EQ(rig.control(5)->getViewSize(), CRect(156, 40, 180, 51));
    EXPECT_EQ(rig.control(10)->getViewSize(), CRect(121, 6, 146, 14));
    struct row {
        int32_t tag;
        const char* text;
    };
    for (const row& r : {row{3, "4"}, row{5, "4"}, row{6, "120.000"}, row{7, "-6.0 dB"}, row{8, "-12.0 dB"}})
        EXPECT_EQ(rig.text_of(r.tag), r.text) << r.tag;
    EXPECT_FALSE(rig.control(11)->isVisible()) << "no host sync";
    EXPECT_EQ(rig.view->get_lamp()->frame_index(), 0);
}

TEST(MetronomeModuleEditView, TypedSignaturesAreHeldToTheirRanges) {
    tool_content content;
    struct row {
        int32_t tag;
        const char* typed;
        int32_t stored;
        int32_t parameter;
        float sent;
    };
    const row rows[] = {
        {3, "0", 1, 0, 0.0f},           {3, "100", 64, 0, 1.0f},       {3, "7", 7, 0, 6.0f / 63.0f},
        {5, "12", 16, 1, 14.0f / 30.0f}, {5, "0", 2, 1, 0.0f},         {5, "64", 32, 1, 1.0f},
        {5, "3", 4, 1, 2.0f / 30.0f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.typed) + " into " + std::to_string(r.tag));
        metronome_rig rig(new_metronome(content), layout_of_channels(2));
        rig.forget_messages();
        rig.type(r.tag, r.typed);
        const int32_t stored = r.tag == 3 ? rig.module->get_numerator() : rig.module->get_denominator();
        EXPECT_EQ(stored, r.stored);
        EXPECT_EQ(rig.text_of(r.tag), std::to_string(r.stored));
        const auto sent = rig.sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].item.parameter, r.parameter);
        EXPECT_FLOAT_EQ(sent[0].item.value, r.sent);
        // The module's own clock counts in the new signature.
        const auto signature = rig.module->get_own_clock().get_time_signature();
        EXPECT_EQ(signature.numerator, rig.module->get_numerator());
        EXPECT_EQ(signature.denominator, rig.module->get_denominator());
    }
}

TEST(MetronomeModuleEditView, TheDenominatorStepsThroughPowersOfTwo) {
    tool_content content;
    struct row {
        float from;
        double direction;
        int32_t to;
    };
    for (const row& r : {row{4, 1, 8}, row{4, -1, 2}, row{16, 1, 32}, row{2, -1, 2}, row{32, 1, 32}}) {
        SCOPED_TRACE(std::to_string(r.from) + " by " + std::to_string(r.direction));
        metronome_rig rig(new_metronome(content), layout_of_channels(2));
        automation_param_display* d = rig.view->get_display(5);
        d->setValue(r.from);
        d->step_value(r.direction);
        rig.view->valueChanged(nullptr, d);
        EXPECT_EQ(rig.module->get_denominator(), r.to);
    }
}

// 0.5 is 500 BPM: 120 ms a beat, 0.12 x the rate frames a beat; the same tempo again leaves the
// clock's tempo-changed mark alone.
TEST(MetronomeModuleEditView, TheTempoDisplaySetsTheModulesClock) {
    tool_content content;
    metronome_rig rig(new_metronome(content), layout_of_channels(2));
    rig.forget_messages();
    rig.turn(6, 0.5f);
    EXPECT_FLOAT_EQ(rig.module->get_tempo(), 500.0f);
    EXPECT_EQ(rig.text_of(6), "500.000");
    media_synchronization clock = rig.module->get_own_clock();
    EXPECT_DOUBLE_EQ(clock.get_ms_per_beat(), 120.0);
    EXPECT_DOUBLE_EQ(clock.get_frames_per_beat(), 0.12 * 48000.0);
    EXPECT_TRUE(clock.is_tempo_changed());
    ASSERT_EQ(rig.sent().size(), 1u);
    EXPECT_FLOAT_EQ(rig.sent()[0].item.value, 499.0f / 998.0f);
    rig.process({std::vector<float>(64, 0.0f), std::vector<float>(64, 0.0f)});
    ASSERT_FALSE(rig.module->get_own_clock().is_tempo_changed());
    rig.turn(6, 0.5f);
    EXPECT_FALSE(rig.module->get_own_clock().is_tempo_changed());
}

// The clicks at 500 BPM light the lamp, the first beat of each bar (every fourth click of 4/4,
// as the module counts) in frame 2 and the others in frame 1; each goes dark at the first idle
// 101 ms or more after it, not at 100, and no report lights it twice.
TEST(MetronomeModuleEditView, TheLampFlashesOnEveryClick) {
    tool_content content;
    metronome_rig rig(new_metronome(content), layout_of_channels(2));
    ASSERT_TRUE(rig.module->has_clicks());
    rig.turn(6, 0.5f);
    auto* lamp = rig.view->get_lamp();
    std::vector<int32_t> frames;
    for (int click = 0; click < 8; ++click) {
        SCOPED_TRACE(click);
        ASSERT_TRUE(metronome_until_click(rig, 6000));
        rig.idle();
        frames.push_back(lamp->frame_index());
        rig.f.driver.advance_ms(100);
        rig.idle();
        EXPECT_EQ(lamp->frame_index(), frames.back()) << "100 ms: still lit";
        rig.f.driver.advance_ms(1);
        rig.idle();
        EXPECT_EQ(lamp->frame_index(), 0);
        rig.idle();
        EXPECT_EQ(lamp->frame_index(), 0) << "the report was taken once";
    }
    EXPECT_EQ(frames, (std::vector<int32_t>{1, 1, 1, 2, 1, 1, 1, 2}));
}

TEST(MetronomeModuleEditView, HostSyncHandsTheDisplaysToTheHostsClock) {
    tool_content content;
    content.host_clock.set_tempo(90.0);
    content.host_clock.set_time_signature({3, 8});
    metronome_rig rig(new_metronome(content), layout_of_channels(2));
    rig.turn(9, 1.0f);
    EXPECT_EQ(rig.module->get_mode() & metronome_dsp_fx_module::follow_shared_clock, 1);
    rig.idle();
    EXPECT_EQ(rig.text_of(6), "90.000");
    EXPECT_EQ(rig.text_of(3), "3");
    EXPECT_EQ(rig.text_of(5), "8");
    EXPECT_TRUE(rig.control(11)->isVisible());
    // The host moves on: the displays follow at the next idle.
    content.host_clock.set_tempo(100.0);
    rig.idle();
    EXPECT_EQ(rig.text_of(6), "100.000");
    // Read only: a drag changes nothing and sends nothing.
    rig.forget_messages();
    for (int32_t tag : {6, 3, 5}) {
        SCOPED_TRACE(tag);
        EXPECT_TRUE(rig.control(tag)->style & VST::Controls::style::no_mouse);
        const float before = rig.control(tag)->getValue();
        const CRect r = rig.control(tag)->getViewSize();
        rig.f.driver.drag({CPoint(r.left + 5, r.top + 5), CPoint(r.left + 5, r.top - 40)});
        EXPECT_EQ(rig.control(tag)->getValue(), before);
    }
    EXPECT_TRUE(rig.sent().empty());
    // The transport switch writes its bit.
    rig.turn(11, 1.0f);
    EXPECT_EQ(rig.module->get_mode(), 3);
    rig.turn(9, 0.0f);
    EXPECT_EQ(rig.module->get_mode(), 2);
    EXPECT_FALSE(rig.control(11)->isVisible());
    EXPECT_FALSE(rig.control(6)->style & VST::Controls::style::no_mouse);
    EXPECT_EQ(rig.text_of(6), "120.000") << "the module's own tempo again";
}

TEST(MetronomeModuleEditView, FoldedOnlyThePresetsAndTheLampStay) {
    tool_content content;
    metronome_rig rig(new_metronome(content), layout_of_channels(2));
    rig.turn(9, 1.0f);
    rig.turn(1, 0.0f);
    EXPECT_EQ(rig.view->get_height(), 18);
    for (VST::Controls::CVSTControl* c : rig.view->get_controls())
        EXPECT_EQ(c->isVisible(), c->getTag() <= 2 || c->getTag() == 10) << c->getTag();
    // The lamp flashes folded.
    rig.turn(9, 0.0f);
    rig.turn(6, 0.5f);
    ASSERT_TRUE(metronome_until_click(rig, 6000));
    rig.idle();
    EXPECT_EQ(rig.view->get_lamp()->frame_index(), 1);
    rig.turn(1, 1.0f);
    EXPECT_EQ(rig.view->get_height(), 65);
    EXPECT_FALSE(rig.control(11)->isVisible());
    EXPECT_TRUE(rig.control(9)->isVisible());
}

} // namespace
