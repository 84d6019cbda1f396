#pragma once
// The rotary speaker's view: crossover, depth, dry/wet, output gain and spread above, the drum's
// and the horn's rates and tremolos and the delay below, each a display over a knob (crossover,
// spread and the rates on cube-root knobs); the sync button in the title strip swaps both rates
// for their note-value menus.
#include "editor/effects/modulation_view_controls.h"
#include "fx/modulation/rotary_dsp_fx_module.h"

namespace VST::quendel {

class rotary_module_edit_view : public fx_paired_view<dsp::sampler::rotary_dsp_fx_module> {
public:
    static constexpr int32_t open_height_pixels = 177;
    static constexpr int32_t effect_type = dsp::sampler::rotary_dsp_fx_module::type_id;
    static constexpr int32_t default_note_position = 22; // "4"
    enum tag : int32_t {
        tag_crossover_display = 11,
        tag_dry_wet_display = 14,
        tag_low_rate_display = 15,
        tag_high_rate_display = 16,
        tag_low_tremolo_display = 17,
        tag_high_tremolo_display = 18,
        tag_output_display = 19,
        tag_sync_button = 20,
        tag_crossover_knob = 21,
        tag_dry_wet_knob = 24,
        tag_low_rate_knob = 25,
        tag_high_rate_knob = 26,
        tag_low_tremolo_knob = 27,
        tag_high_tremolo_knob = 28,
        tag_output_knob = 29,
        tag_spread_display = 30,
        tag_spread_knob = 31,
        tag_delay_display = 32,
        tag_delay_knob = 33,
        tag_low_tempo_menu = 35,
        tag_high_tempo_menu = 36,
        tag_depth_display = 40,
        tag_depth_knob = 41,
    };

    static module_fx_edit_view* create(const fx_view_args& args);
    rotary_module_edit_view(const fx_view_args& args, dsp::sampler::rotary_dsp_fx_module& rotary);

protected:
    bool synced() const override;
};

} // namespace VST::quendel
