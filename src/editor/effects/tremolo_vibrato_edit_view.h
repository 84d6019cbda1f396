#pragma once
// What the tremolo's and the vibrato's views are: intensity, frequency and spread pairs (the
// frequency's knob a cube root), the sync button, and two note-value menus on the one "speed"
// parameter, the first in the frequency's place while synced, the second always shown. The two
// modules keep these settings only.
#include "editor/effects/modulation_view_controls.h"
#include "fx/modulation/tremolo_vibrato_dsp_fx_module.h"

namespace VST::quendel {

class tremolo_vibrato_edit_view : public fx_paired_view<dsp::sampler::tremolo_vibrato_dsp_fx_module> {
public:
    static constexpr int32_t open_height_pixels = 97;
    static constexpr int32_t default_note_position = 17; // "1"
    enum tag : int32_t {
        tag_intensity_display = 11,
        tag_frequency_display = 12,
        tag_tempo_menu = 13,
        tag_second_tempo_menu = 14,
        tag_spread_display = 15,
        tag_sync_button = 16,
        tag_intensity_knob = 21,
        tag_frequency_knob = 22,
        tag_spread_knob = 23,
    };

protected:
    // The presets of both lie in the temporary folder, under the effect type.
    tremolo_vibrato_edit_view(const fx_view_args& args, dsp::sampler::tremolo_vibrato_dsp_fx_module& effect,
                              int32_t category);
    bool synced() const override;
};

} // namespace VST::quendel
