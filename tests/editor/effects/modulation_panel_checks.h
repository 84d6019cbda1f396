#pragma once
// What the modulation panels' tests check alike, on the effect-panel rig: the sync button that
// swaps a free rate's controls for the note-value menu in the same place (sent as the sync
// parameter; any automation value but exactly 1.0 switches it off and the panel follows at the
// next idle), the stereo-only controls by layout (and after a layout change at the next idle,
// without a new panel), and a dry/wet control that leaves the input as it is at 0 and changes
// it at 100 %.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/option_menu_control.h"
#include "effect_view_rig.h"

namespace effect_test {

template <class Rig>
void expect_sync_swap(Rig& rig, int32_t sync_tag, int32_t sync_parameter, std::vector<int32_t> free_tags,
                      int32_t menu_tag) {
    const auto shown = [&rig](int32_t tag) { return rig.control(tag)->isVisible(); };
    const auto free_shown = [&] {
        bool all = true, none = true;
        for (int32_t t : free_tags)
            (shown(t) ? none : all) = false;
        EXPECT_TRUE(all || none) << "a half swap";
        return all;
    };
    rig.forget_messages();
    ASSERT_TRUE(free_shown());
    EXPECT_FALSE(shown(menu_tag));
    rig.click(sync_tag);
    EXPECT_EQ(rig.module->get_parameter(sync_parameter), 1.0f);
    EXPECT_FALSE(free_shown());
    EXPECT_TRUE(shown(menu_tag));
    EXPECT_EQ(rig.control(menu_tag)->getViewSize(), rig.control(free_tags[0])->getViewSize());
    const auto sent = rig.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].item.parameter, sync_parameter);
    EXPECT_EQ(sent[0].item.value, 1.0f);
    // Nearly 1 from the host is off, in the module and on the panel.
    rig.automate(sync_parameter, 0.9999f);
    rig.idle();
    EXPECT_EQ(rig.module->get_parameter(sync_parameter), 0.0f);
    EXPECT_TRUE(free_shown());
    EXPECT_FALSE(shown(menu_tag));
    EXPECT_EQ(rig.control(sync_tag)->getValue(), 0.0f);
    // A control value short of 1 from the button itself leaves it off too.
    rig.turn(sync_tag, 0.999f);
    EXPECT_EQ(rig.module->get_parameter(sync_parameter), 0.0f);
    // Folded, synced or not, none of them.
    rig.automate(sync_parameter, 1.0f);
    rig.idle();
    EXPECT_FALSE(free_shown());
    rig.turn(VST::quendel::module_fx_edit_view::tag_fold, 0.0f);
    for (int32_t t : free_tags)
        EXPECT_FALSE(shown(t)) << t;
    EXPECT_FALSE(shown(menu_tag));
    rig.turn(VST::quendel::module_fx_edit_view::tag_fold, 1.0f);
    EXPECT_TRUE(shown(menu_tag));
    rig.forget_messages();
}

// The controls show on layout 1 only: mono, the second layout and a surround one hide them;
// a chain that changes its layout under an open panel shows the change at the next idle.
template <class Rig>
void expect_stereo_only(const std::function<std::unique_ptr<Rig>(dsp::sampler::audio_channel_info)>& make,
                        std::vector<int32_t> tags) {
    using dsp::sampler::audio_channel_info;
    for (const int32_t layout : {0, 1, 2, 61}) {
        SCOPED_TRACE(layout);
        auto rig = make(audio_channel_info(layout));
        ASSERT_NE(rig->view, nullptr);
        for (int32_t t : tags)
            EXPECT_EQ(rig->control(t)->isVisible(), layout == 1) << t;
    }
    auto rig = make(audio_channel_info(0));
    VST::quendel::module_fx_edit_view* panel = rig->view;
    rig->f.chain.set_channel_info(audio_channel_info(1));
    rig->idle();
    EXPECT_EQ(rig->f.view(0), panel);
    for (int32_t t : tags)
        EXPECT_TRUE(rig->control(t)->isVisible()) << t;
    rig->f.chain.set_channel_info(audio_channel_info(0));
    rig->idle();
    for (int32_t t : tags)
        EXPECT_FALSE(rig->control(t)->isVisible()) << t;
}

// Stereo noise through the chain at the mix's ends, measured after the glides: at 0 the input
// within 1e-6, at 100 % at least -30 dB of difference from it.
template <class Rig> void expect_dry_wet_ends(Rig& rig, int32_t mix_tag) {
    const std::size_t frames = 24000;
    const std::size_t settle = 12000;
    const auto in = generate({test_signal::noise, 0, 0, 0.5}, frames, Rig::rate);
    rig.turn(mix_tag, 0.0f);
    rig.process({in, in});
    auto out = rig.process({in, in});
    double worst = 0.0;
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t i = settle; i < frames; ++i)
            worst = std::max(worst, double(std::fabs(out[c][i] - in[i])));
    EXPECT_LT(worst, 1e-6);
    rig.turn(mix_tag, 1.0f);
    rig.process({in, in});
    out = rig.process({in, in});
    std::vector<float> difference(frames);
    for (std::size_t i = 0; i < frames; ++i)
        difference[i] = out[0][i] - in[i];
    EXPECT_GT(decibels(rms(difference, settle) / rms(in, settle)), -30.0);
}

// A menu of two items of one text, chosen item by item through the control's pop-up: the
// control then shows the item's value beside the text, and the next pop-up checks that item.
template <class Rig>
void expect_two_items_told_apart(Rig& rig, int32_t tag, int32_t parameter, const std::string& text) {
    for (const int item : {1, 0}) {
        SCOPED_TRACE(text + " " + std::to_string(item));
        const std::string label = text + " " + std::to_string(item);
        rig.f.automation.writes.clear();
        rig.choose(tag, label);
        ASSERT_EQ(rig.f.automation.writes.size(), 1u);
        EXPECT_EQ(rig.f.automation.writes[0].first.parameter, parameter);
        EXPECT_EQ(rig.f.automation.writes[0].second, float(item));
        // As the engine reads the parameter back.
        rig.f.automation.reading = {1, double(item)};
        rig.idle(2);
        auto* control = dynamic_cast<VST::Controls::vst_option_menu*>(rig.control(tag));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->text, label);
        rig.responder.dismiss();
        rig.click(tag);
        rig.idle();
        const std::string other = text + " " + std::to_string(1 - item);
        EXPECT_NE(rig.responder.last_menu().find("[x] " + label), std::string::npos) << rig.responder.last_menu();
        EXPECT_EQ(rig.responder.last_menu().find("[x] " + other), std::string::npos) << rig.responder.last_menu();
    }
}

} // namespace effect_test
