// Review pictures of the effect panels with the skin the build drew, in
// build/review/editor/effects: each panel open, folded, selected and bypassed, and the states
// their own looks show. Every picture they draw is one of the skin's.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "editor/effects/analog_clipper_module_edit_view.h"
#include "editor/effects/bit_reduction_module_edit_view.h"
#include "editor/effects/dual_distortion_module_edit_view.h"
#include "editor/effects/lofi_module_edit_view.h"
#include "editor/effects/metalizer_module_edit_view.h"
#include "editor/effects/noise_reduction_module_edit_view.h"
#include "editor/effects/panorama_module_edit_view.h"
#include "editor/effects/phase_invert_module_edit_view.h"
#include "editor/effects/positioner_module_edit_view.h"
#include "editor/effects/spread_module_edit_view.h"
#include "editor/effects/tube_distortion_module_edit_view.h"
#include "editor/effects/volume_module_edit_view.h"
#include "editor/effects/xy_panorama_module_edit_view.h"
#include "effect_panel_pictures.h"

namespace {

using namespace effect_test;
using dsp::sampler::fx_open;

constexpr int32_t panorama_picture_sync = VST::quendel::panorama_module_edit_view::tag_sync_button;

TEST(ReviewEffectPanels, Volume) {
    effect_view_rig<VST::quendel::volume_module_edit_view, dsp::sampler::volume_dsp_fx_module> rig(
        std::make_unique<dsp::sampler::volume_dsp_fx_module>("", 0, fx_open, 7.5f), dsp::sampler::audio_channel_info(1),
        true);
    panel_pictures(rig, "volume", {55});
}

TEST(ReviewEffectPanels, Panorama) {
    using dsp::sampler::panorama_dsp_fx_module;
    effect_view_rig<VST::quendel::panorama_module_edit_view, panorama_dsp_fx_module> rig(
        std::make_unique<panorama_dsp_fx_module>("", 0, fx_open, 15, 0, -35.0f, 80.0f, 25.0f, 2.5f, nullptr),
        dsp::sampler::audio_channel_info(1), true);
    rig.click(panorama_picture_sync);
    // The note menu reads "1 / 2" through the automation.
    rig.f.automation.reading = {1, 14.0f / 38.0f};
    panel_picture(rig.f, "panorama_sync_on", {73});
    rig.click(panorama_picture_sync);
    panel_pictures(rig, "panorama", {73});
}

TEST(ReviewEffectPanels, PhaseInvert) {
    using dsp::sampler::audio_channel_info;
    using dsp::sampler::phase_invert_dsp_fx_module;
    using invert_rig = effect_view_rig<VST::quendel::phase_invert_module_edit_view, phase_invert_dsp_fx_module>;
    const std::pair<const char*, audio_channel_info> layouts[] = {{"phase_invert_mono", audio_channel_info(0)},
                                                                   {"phase_invert_5_1", audio_channel_info::from_channel_count(6)}};
    for (const auto& [name, layout] : layouts) {
        invert_rig rig(std::make_unique<phase_invert_dsp_fx_module>("", 0, fx_open, 5), layout, true);
        panel_picture(rig.f, name, {50, 99});
    }
    invert_rig rig(std::make_unique<phase_invert_dsp_fx_module>("", 0, fx_open, 1), audio_channel_info(1), true);
    panel_pictures(rig, "phase_invert_stereo", {50, 99});
}

TEST(ReviewEffectPanels, XyPanorama) {
    using dsp::sampler::xy_panorama_dsp_fx_module;
    effect_view_rig<VST::quendel::xy_panorama_module_edit_view, xy_panorama_dsp_fx_module> rig(
        std::make_unique<xy_panorama_dsp_fx_module>("", 0, fx_open, -60.0f, 35.0f), dsp::sampler::audio_channel_info(1),
        true);
    panel_pictures(rig, "xy_panorama_pans_apart", {81});
}

TEST(ReviewEffectPanels, Positioner) {
    using dsp::sampler::positioner_dsp_fx_module;
    effect_view_rig<VST::quendel::positioner_module_edit_view, positioner_dsp_fx_module> rig(
        std::make_unique<positioner_dsp_fx_module>("", 0, fx_open, 40.0f, -30.0f), dsp::sampler::audio_channel_info(1),
        true);
    panel_pictures(rig, "positioner", {});
}

TEST(ReviewEffectPanels, LofiAndBitReduction) {
    using dsp::sampler::bit_reduction_dsp_fx_module;
    using dsp::sampler::lofi_dsp_fx_module;
    {
        effect_view_rig<VST::quendel::lofi_module_edit_view, lofi_dsp_fx_module> rig(
            lofi_dsp_fx_module::create_default(), dsp::sampler::audio_channel_info(1), true);
        rig.module->set_flags(fx_open);
        rig.module->set_clicks_normalized(0.35f);
        rig.module->set_low_pass_normalized(0.4f);
        rig.module->set_changed();
        rig.f.automation.reading = {1, 0.125f};
        panel_pictures(rig, "lofi", {49});
    }
    effect_view_rig<VST::quendel::bit_reduction_module_edit_view, bit_reduction_dsp_fx_module> rig(
        std::make_unique<bit_reduction_dsp_fx_module>("", 0, fx_open, 1, 8.0f, 11025.0f, 6.0f),
        dsp::sampler::audio_channel_info(1), true);
    panel_pictures(rig, "bit_reduction", {76});
}

TEST(ReviewEffectPanels, DualDistortion) {
    using dsp::sampler::dual_distortion_dsp_fx_module;
    effect_view_rig<VST::quendel::dual_distortion_module_edit_view, dual_distortion_dsp_fx_module> rig(
        std::make_unique<dual_distortion_dsp_fx_module>("", 0, fx_open, 1200.0f, 9.0f, -6.5f, 3.0f, -2.0f),
        dsp::sampler::audio_channel_info(1), true);
    panel_pictures(rig, "dual_distortion", {51});
}

TEST(ReviewEffectPanels, TubeDistortion) {
    using dsp::sampler::tube_distortion_dsp_fx_module;
    effect_view_rig<VST::quendel::tube_distortion_module_edit_view, tube_distortion_dsp_fx_module> rig(
        std::make_unique<tube_distortion_dsp_fx_module>("", 0, fx_open, 1, 24.0f, 85.5f, 6500.0f, -9.0f),
        dsp::sampler::audio_channel_info(1), true);
    rig.f.automation.reading = {1, 0.5f};
    panel_pictures(rig, "tube_distortion", {69});
}

TEST(ReviewEffectPanels, AnalogClipper) {
    using dsp::sampler::analog_clipper_dsp_fx_module;
    effect_view_rig<VST::quendel::analog_clipper_module_edit_view, analog_clipper_dsp_fx_module> rig(
        std::make_unique<analog_clipper_dsp_fx_module>("", 0, fx_open, 21, 1, -12.5f, 6.0f, 70.0f, 3.5f, 1.5f, nullptr),
        dsp::sampler::audio_channel_info(1), true);
    // The note menu reads "1 / 4" through the automation.
    rig.f.automation.reading = {1, 11.0f / 38.0f};
    panel_picture(rig.f, "analog_clipper_sync_on", {53});
    rig.click(VST::quendel::analog_clipper_module_edit_view::tag_sync_button);
    panel_pictures(rig, "analog_clipper", {53});
}

TEST(ReviewEffectPanels, NoiseReductionMetalizerAndSpread) {
    using namespace dsp::sampler;
    {
        effect_view_rig<VST::quendel::noise_reduction_module_edit_view, noise_reduction_dsp_fx_module> rig(
            std::make_unique<noise_reduction_dsp_fx_module>("", 0, fx_open, -48.0f), audio_channel_info(1), true);
        panel_pictures(rig, "noise_reduction", {125});
    }
    {
        effect_view_rig<VST::quendel::metalizer_module_edit_view, metalizer_dsp_fx_module> rig(
            std::make_unique<metalizer_dsp_fx_module>("", 0, fx_open, 1, 0, 3300.0f), audio_channel_info(1), true);
        rig.f.automation.reading = {1, 1.0f};
        panel_pictures(rig, "metalizer", {127});
    }
    effect_view_rig<VST::quendel::spread_module_edit_view, spread_dsp_fx_module> rig(
        std::make_unique<spread_dsp_fx_module>("", 0, fx_open, 65.0f), audio_channel_info(1), true);
    panel_pictures(rig, "spread", {129});
}

} // namespace
