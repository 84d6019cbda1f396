#pragma once
// The chorus's view: amount, rate, hf damp and spread pairs (amount, rate and damping on
// cube-root knobs, the rate giving way to the note-value menu while synced), the dry/wet bar
// with its display and the sync button; spread only on a stereo chain.
#include "editor/effects/modulation_view_controls.h"
#include "fx/modulation/chorus_flanger_dsp_fx_module.h"

namespace VST::quendel {

class chorus_module_edit_view : public fx_paired_view<dsp::sampler::modulated_delay_dsp_fx_module> {
public:
    static constexpr int32_t open_height_pixels = 122;
    static constexpr int32_t effect_type = dsp::sampler::chorus_dsp_fx_module::type_id;
    static constexpr int32_t default_note_position = 22; // "4"
    enum tag : int32_t {
        tag_amount_display = 12,
        tag_frequency_display = 13,
        tag_tempo_menu = 14,
        tag_hf_damp_display = 15,
        tag_spread_display = 16,
        tag_dry_wet_display = 17,
        tag_sync_button = 19,
        tag_amount_knob = 22,
        tag_frequency_knob = 23,
        tag_hf_damp_knob = 25,
        tag_spread_knob = 26,
        tag_dry_wet_bar = 27,
    };

    static module_fx_edit_view* create(const fx_view_args& args);
    chorus_module_edit_view(const fx_view_args& args, dsp::sampler::chorus_dsp_fx_module& chorus);

protected:
    bool synced() const override;
};

} // namespace VST::quendel
