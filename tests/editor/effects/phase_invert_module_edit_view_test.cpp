// The phase-invert panel: its switches by the chain's layout, the mask they write without a
// message, its own drawing (open, folded, the opaque selection frame), presets and layout
// changes read at the next idle, and the sound of an inverted left channel.
#include "editor/effects/phase_invert_module_edit_view.h"

#include <gtest/gtest.h>

#include "effect_view_rig.h"
#include "gui/draw_context.h"

namespace {

using namespace effect_test;
using dsp::sampler::audio_channel_info;
using dsp::sampler::phase_invert_dsp_fx_module;
using VST::quendel::phase_invert_module_edit_view;
using invert_rig = effect_view_rig<phase_invert_module_edit_view, phase_invert_dsp_fx_module>;

std::unique_ptr<phase_invert_dsp_fx_module> new_invert(uint32_t mask = 0) {
    return std::make_unique<phase_invert_dsp_fx_module>("", 0, dsp::sampler::fx_open, mask);
}

TEST(PhaseInvertModuleEditView, BuiltInItsOrder) {
    invert_rig rig(new_invert());
    ASSERT_NE(rig.view, nullptr);
    EXPECT_EQ(child_tags(*rig.view), (std::vector<int32_t>{0, 1, 2, 11, 12, 13}));
    EXPECT_EQ(rig.control(11)->getViewSize(), CRect(67, 22, 138, 36));
    EXPECT_EQ(rig.control(12)->getViewSize(), CRect(168, 22, 239, 36));
    EXPECT_EQ(rig.control(13)->getViewSize(), CRect(118, 22, 188, 36));
    EXPECT_EQ(rig.view->get_second_background(), nullptr) << "no probe picture 99";
    expect_title_strip(rig, 43);
}

TEST(PhaseInvertModuleEditView, TheSwitchesFollowTheLayout) {
    struct row {
        const char* name;
        audio_channel_info layout;
        bool stereo_pair, mono, enabled;
    };
    const row rows[] = {
        {"mono", audio_channel_info(0), false, true, true},
        {"stereo", audio_channel_info(1), true, false, true},
        {"5.1", audio_channel_info::from_channel_count(6), true, false, false},
        {"a generic layout", audio_channel_info(audio_channel_info::first_generic_layout + 2), true, false, false},
        {"none", audio_channel_info(-1, 0), true, false, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        invert_rig rig(new_invert(), r.layout);
        EXPECT_EQ(rig.control(11)->isVisible(), r.stereo_pair);
        EXPECT_EQ(rig.control(12)->isVisible(), r.stereo_pair);
        EXPECT_EQ(rig.control(13)->isVisible(), r.mono);
        EXPECT_EQ(rig.view->get_bypass_button()->isEnabled(), r.enabled);
        // Folded, none; then a layout change while open is read at the next idle.
        rig.turn(1, 0.0f);
        for (int32_t tag : {11, 12, 13}) EXPECT_FALSE(rig.control(tag)->isVisible()) << tag;
        rig.turn(1, 1.0f);
        rig.f.chain.set_channel_info(r.mono ? audio_channel_info(1) : audio_channel_info(0));
        rig.idle(2);
        EXPECT_EQ(rig.control(13)->isVisible(), !r.mono);
        EXPECT_EQ(rig.control(11)->isVisible(), r.mono);
        EXPECT_TRUE(rig.view->get_bypass_button()->isEnabled());
    }
}

TEST(PhaseInvertModuleEditView, SwitchesWriteTheMaskAndSendNothing) {
    struct row {
        const char* name;
        int32_t tag;
        float value;
        uint32_t before, after;
    };
    const row rows[] = {
        {"left on", 11, 1.0f, 0, 1},        {"right on", 12, 1.0f, 1, 3},  {"mono on", 13, 1.0f, 0, 4},
        {"left at 0.99 clears", 11, 0.99f, 7, 6}, {"right off", 12, 0.0f, 3, 1}, {"mono NaN", 13, std::nanf(""), 4, 0},
        {"the stored bits stay", 11, 1.0f, 0x1f8, 0x1f9},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        invert_rig rig(new_invert(r.before), audio_channel_info(r.tag == 13 ? 0 : 1));
        rig.module->clear_changed();
        rig.turn(r.tag, r.value);
        EXPECT_EQ(rig.module->get_channel_mask(), r.after);
        EXPECT_FALSE(rig.module->is_changed());
        EXPECT_TRUE(rig.f.listener.messages.empty());
        for (int32_t tag : {11, 12, 13})
            EXPECT_EQ(rig.control(tag)->getValue(), (r.after >> (tag - 11)) & 1 ? 1.0f : 0.0f) << tag;
    }
    // By mouse, and a preset.
    invert_rig rig(new_invert());
    rig.click(12);
    EXPECT_EQ(rig.module->get_channel_mask(), 2u);
    phase_invert_dsp_fx_module preset("", 0, 0, 5);
    ASSERT_TRUE(rig.load_preset(preset));
    EXPECT_EQ(rig.control(11)->getValue(), 1.0f);
    EXPECT_EQ(rig.control(12)->getValue(), 0.0f);
    EXPECT_EQ(rig.control(13)->getValue(), 1.0f);
}

// Its own drawing, with the probe pictures: the background from its top while open and from
// row 43 folded, and over a selected view the frame of (1, 240) in one opaque piece.
TEST(PhaseInvertModuleEditView, DrawsItsLookAndTheSelectionFrame) {
    invert_rig rig(new_invert());
    module_fx_edit_view* v = rig.view;
    v->setViewSize(CRect(0, 0, 306, 43));
    platform::gui::COffscreenContext picture(306, 43);
    v->draw(&picture);
    EXPECT_EQ(gui_test::source_at(picture.getPixel(200, 40)), CPoint(200, 40));
    EXPECT_EQ(gui_test::source_at(picture.getPixel(40, 20)), CPoint(40, 20));
    v->set_selected(true);
    v->draw(&picture);
    for (const CPoint p : {CPoint(0, 0), CPoint(305, 42), CPoint(40, 20)})
        EXPECT_EQ(gui_test::source_at(picture.getPixel(p.x, p.y)), CPoint(p.x + 1, p.y + 240)) << p.x << "," << p.y;
    EXPECT_FALSE(v->isDirty());
    v->set_selected(false);
    rig.turn(1, 0.0f);
    v->setViewSize(CRect(0, 0, 306, 18));
    platform::gui::COffscreenContext folded(306, 18);
    v->draw(&folded);
    EXPECT_EQ(gui_test::source_at(folded.getPixel(150, 10)), CPoint(150, 53));
}

TEST(PhaseInvertModuleEditView, TheLeftSwitchNegatesTheLeftChannelOnly) {
    invert_rig rig(new_invert());
    rig.turn(11, 1.0f);
    const auto in = generate({test_signal::noise, 0, 0, 0.5}, 4096, invert_rig::rate);
    const auto out = rig.process({in, in});
    for (std::size_t i = 0; i < in.size(); ++i) {
        ASSERT_EQ(out[0][i], -in[i]) << i;
        ASSERT_EQ(out[1][i], in[i]) << i;
    }
}

} // namespace
