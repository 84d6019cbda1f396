#pragma once
// The meter and tool panels' rigs: each panel's real module (as a new insert starts it) in the
// effect-view rig, with the generated test signals and clicks the calibration and the metronome
// load (constant levels that tell themselves apart), and the instance clock the metronome may
// follow.
#include <cmath>
#include <memory>
#include <numbers>

#include "editor/effects/calibration_module_edit_view.h"
#include "editor/effects/chromatic_tuner_module_edit_view.h"
#include "editor/effects/level_meter_module_edit_view.h"
#include "editor/effects/level_meter_pro_module_edit_view.h"
#include "editor/effects/metronome_module_edit_view.h"
#include "editor/effects/reference_tone_module_edit_view.h"
#include "effect_view_rig.h"
#include "fx/utility/special_package.h"

namespace tool_test {

using platform::gui::CColor;
using platform::gui::CPoint;
using platform::gui::CRect;
using VST::quendel::module_fx_edit_view;
using dsp::sampler::audio_channel_info;
using dsp::sampler::calibration_dsp_fx_module;
using dsp::sampler::chromatic_tuner_dsp_fx_module;
using dsp::sampler::level_meter_dsp_fx_module;
using dsp::sampler::level_meter_pro_dsp_fx_module;
using dsp::sampler::metronome_dsp_fx_module;
using dsp::sampler::reference_tone_dsp_fx_module;
using VST::quendel::calibration_module_edit_view;
using VST::quendel::chromatic_tuner_module_edit_view;
using VST::quendel::level_meter_module_edit_view;
using VST::quendel::level_meter_pro_module_edit_view;
using VST::quendel::metronome_module_edit_view;
using VST::quendel::reference_tone_module_edit_view;

using meter_rig = effect_test::effect_view_rig<level_meter_module_edit_view, level_meter_dsp_fx_module>;
using meter_pro_rig = effect_test::effect_view_rig<level_meter_pro_module_edit_view, level_meter_pro_dsp_fx_module>;
using calibration_rig = effect_test::effect_view_rig<calibration_module_edit_view, calibration_dsp_fx_module>;
using metronome_rig = effect_test::effect_view_rig<metronome_module_edit_view, metronome_dsp_fx_module>;
using tone_rig = effect_test::effect_view_rig<reference_tone_module_edit_view, reference_tone_dsp_fx_module>;
using tuner_rig = effect_test::effect_view_rig<chromatic_tuner_module_edit_view, chromatic_tuner_dsp_fx_module>;

inline constexpr float accent_click_level = 0.5f;
inline constexpr float beat_click_level = 0.25f;

// The sine a 1 kHz sine, white noise a constant pair (left 0.25, right -0.5), pink noise 0.125;
// the clicks 32 frames of a level each.
class tool_content {
public:
    tool_content() {
        files.add("QW-SP-Sine 1KHz", 1, 48000, 4800, [](uint32_t, uint64_t f) {
            return 0.5f * float(std::sin(2.0 * std::numbers::pi * 1000.0 * double(f) / 48000.0));
        });
        files.add("QW-SP-White Noise", 2, 48000, 1000, [](uint32_t c, uint64_t) { return c == 0 ? 0.25f : -0.5f; });
        files.add("QW-SP-Pink Noise", 1, 48000, 1000, [](uint32_t, uint64_t) { return 0.125f; });
        files.add("QW-SP-Metronome Acc", 1, 48000, 32, [](uint32_t, uint64_t) { return accent_click_level; });
        files.add("QW-SP-Metronome Unacc", 1, 48000, 32, [](uint32_t, uint64_t) { return beat_click_level; });
        pools = &files.pools();
    }

    utility_test::special_package files;
    quendel::filez::audio_pools* pools = nullptr;
    media_synchronization host_clock;
};

inline std::unique_ptr<level_meter_dsp_fx_module> new_level_meter(uint32_t flags = dsp::sampler::fx_open) {
    return std::make_unique<level_meter_dsp_fx_module>("level meter", 0, flags);
}
inline std::unique_ptr<level_meter_pro_dsp_fx_module> new_level_meter_pro(uint32_t flags = dsp::sampler::fx_open) {
    return std::make_unique<level_meter_pro_dsp_fx_module>("level meter pro", 0, flags);
}
inline std::unique_ptr<calibration_dsp_fx_module> new_calibration(tool_content& c) {
    return calibration_dsp_fx_module::create_default(c.pools, nullptr);
}
inline std::unique_ptr<metronome_dsp_fx_module> new_metronome(tool_content& c) {
    return metronome_dsp_fx_module::create_default(c.pools, &c.host_clock, nullptr);
}
inline std::unique_ptr<reference_tone_dsp_fx_module> new_reference_tone() {
    return std::make_unique<reference_tone_dsp_fx_module>("reference tone", 0, dsp::sampler::fx_open, 69, -24.0f,
                                                          440.0f);
}

// A layout of n channels as the chain would hold it; none for 0, the generic layouts past 9.
inline audio_channel_info layout_of_channels(int32_t n) {
    if (n <= 0) return audio_channel_info(-1, 0);
    if (n <= 9) return audio_channel_info::from_channel_count(n);
    return audio_channel_info(audio_channel_info::first_generic_layout + n - 1);
}

} // namespace tool_test
