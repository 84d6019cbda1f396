// Review pictures of the modulation effect panels with the skin the build drew, in
// build/review/editor/effects: each panel open, folded, selected and bypassed; the phaser,
// chorus and doubler on mono and stereo chains with sync off and on; the rotary synced; the wah
// on stereo and mono. Every picture they draw is one of the skin's.
#include <gtest/gtest.h>

#include <string>

#include "editor/effects/auto_filter_module_edit_view.h"
#include "editor/effects/chorus_module_edit_view.h"
#include "editor/effects/doubler_module_edit_view.h"
#include "editor/effects/flanger_module_edit_view.h"
#include "editor/effects/phaser_module_edit_view.h"
#include "editor/effects/ring_modulator_module_edit_view.h"
#include "editor/effects/rotary_module_edit_view.h"
#include "editor/effects/tremolo_module_edit_view.h"
#include "editor/effects/vibrato_module_edit_view.h"
#include "editor/effects/wah_wah_module_edit_view.h"
#include "effect_panel_pictures.h"

namespace {

using namespace effect_test;
using dsp::sampler::audio_channel_info;
using dsp::sampler::fx_open;

// Mono and stereo, each free running and synced (the note menus read "1 / 4").
template <class View, class Module, class Make>
void review_layouts_and_sync(const std::string& name, Make make, int32_t sync_tag, uint32_t own) {
    for (const auto& [layout, suffix] : {std::pair{0, "_mono"}, std::pair{1, "_stereo"}}) {
        effect_view_rig<View, Module> rig(make(), audio_channel_info(layout), true);
        rig.f.automation.reading = {1, 11.0f / 38.0f};
        panel_picture(rig.f, name + suffix + "_sync_off", {own});
        rig.click(sync_tag);
        panel_picture(rig.f, name + suffix + "_sync_on", {own});
    }
}

TEST(ReviewModulationPanels, PhaserChorusAndFlanger) {
    using namespace dsp::sampler;
    const auto phaser = [] {
        return std::make_unique<phaser_dsp_fx_module>("", 0, fx_open, 0, 15, 2.5f, 80.0f, 45.0f, 60.0f,
                                                      100.0f, 35.0f, nullptr);
    };
    const auto chorus = [] {
        return std::make_unique<chorus_dsp_fx_module>("", 0, fx_open, 10, 0, 30.0f, 0.5f, 14000.0f, 100.0f,
                                                      50.0f, nullptr);
    };
    review_layouts_and_sync<VST::quendel::phaser_module_edit_view, phaser_dsp_fx_module>("phaser", phaser, 31,
                                                                                         68);
    review_layouts_and_sync<VST::quendel::chorus_module_edit_view, chorus_dsp_fx_module>("chorus", chorus, 19,
                                                                                         72);
    {
        effect_view_rig<VST::quendel::phaser_module_edit_view, phaser_dsp_fx_module> rig(
            phaser(), audio_channel_info(1), true);
        panel_pictures(rig, "phaser", {68});
    }
    {
        effect_view_rig<VST::quendel::chorus_module_edit_view, chorus_dsp_fx_module> rig(
            chorus(), audio_channel_info(1), true);
        panel_pictures(rig, "chorus", {72});
    }
    effect_view_rig<VST::quendel::flanger_module_edit_view, flanger_dsp_fx_module> rig(
        std::make_unique<flanger_dsp_fx_module>("", 0, fx_open, 10, 0, 15.0f, 0.28f, 100.0f, 54.0f, 4400.0f,
                                                2.0f, nullptr),
        audio_channel_info(1), true);
    panel_pictures(rig, "flanger", {71});
}

TEST(ReviewModulationPanels, Doubler) {
    using dsp::sampler::doubler_dsp_fx_module;
    const auto doubler = [] {
        return std::make_unique<doubler_dsp_fx_module>("", 0, fx_open, 0, 11, 125.0f, -30.0f, 20.0f, nullptr);
    };
    review_layouts_and_sync<VST::quendel::doubler_module_edit_view, doubler_dsp_fx_module>("doubler", doubler,
                                                                                           18, 91);
    effect_view_rig<VST::quendel::doubler_module_edit_view, doubler_dsp_fx_module> rig(
        doubler(), audio_channel_info(1), true);
    rig.click(VST::quendel::doubler_module_edit_view::tag_polarity_button);
    panel_pictures(rig, "doubler", {91});
}

TEST(ReviewModulationPanels, AutoFilterAndRotary) {
    using namespace dsp::sampler;
    {
        effect_view_rig<VST::quendel::auto_filter_module_edit_view, auto_filter_dsp_fx_module> rig(
            std::make_unique<auto_filter_dsp_fx_module>("", 0, fx_open, 1, 13, 2400.0f, 35.0f, 60.0f, 1.5f,
                                                        0),
            audio_channel_info(1), true);
        rig.f.automation.reading = {1, 0.5f};
        panel_pictures(rig, "auto_filter", {124});
    }
    effect_view_rig<VST::quendel::rotary_module_edit_view, rotary_dsp_fx_module> rig(
        rotary_dsp_fx_module::create_default(nullptr), audio_channel_info(1), true);
    rig.f.automation.reading = {1, 22.0f / 38.0f};
    rig.click(VST::quendel::rotary_module_edit_view::tag_sync_button);
    panel_picture(rig.f, "rotary_sync_on", {126});
    rig.click(VST::quendel::rotary_module_edit_view::tag_sync_button);
    panel_pictures(rig, "rotary", {126});
}

TEST(ReviewModulationPanels, TremoloAndVibrato) {
    using namespace dsp::sampler;
    const tremolo_vibrato_settings settings(16, 0, 52.4f, 8.0f, 100.0f, 0);
    {
        effect_view_rig<VST::quendel::tremolo_module_edit_view, tremolo_dsp_fx_module> rig(
            std::make_unique<tremolo_dsp_fx_module>("", 0, fx_open, settings), audio_channel_info(1), true);
        rig.f.automation.reading = {1, 17.0f / 38.0f};
        panel_pictures(rig, "tremolo", {131});
    }
    effect_view_rig<VST::quendel::vibrato_module_edit_view, vibrato_dsp_fx_module> rig(
        std::make_unique<vibrato_dsp_fx_module>("", 0, fx_open, settings), audio_channel_info(1), true);
    rig.f.automation.reading = {1, 17.0f / 38.0f};
    rig.click(VST::quendel::tremolo_vibrato_edit_view::tag_sync_button);
    panel_picture(rig.f, "vibrato_sync_on", {132});
    rig.click(VST::quendel::tremolo_vibrato_edit_view::tag_sync_button);
    panel_pictures(rig, "vibrato", {132});
}

TEST(ReviewModulationPanels, WahWahAndRingModulator) {
    using namespace dsp::sampler;
    {
        effect_view_rig<VST::quendel::wah_wah_module_edit_view, wah_wah_dsp_fx_module> rig(
            wah_wah_dsp_fx_module::create_default(), audio_channel_info(0), true);
        panel_picture(rig.f, "wah_wah_mono", {90});
    }
    {
        effect_view_rig<VST::quendel::wah_wah_module_edit_view, wah_wah_dsp_fx_module> rig(
            wah_wah_dsp_fx_module::create_default(), audio_channel_info(1), true);
        rig.f.automation.reading = {1, 0.0f};
        panel_pictures(rig, "wah_wah_stereo", {90});
    }
    effect_view_rig<VST::quendel::ring_modulator_module_edit_view, ring_modulator_dsp_fx_module> rig(
        std::make_unique<ring_modulator_dsp_fx_module>("", 0, fx_open, 2, 440.0f), audio_channel_info(1),
        true);
    rig.f.automation.reading = {1, 1.0f};
    panel_pictures(rig, "ring_modulator", {130});
}

} // namespace
