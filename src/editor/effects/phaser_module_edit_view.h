#pragma once
// The phaser's view: rate, start frequency, range, feedback and spread pairs (the rate's knob
// a cube root, and the rate giving way to the note-value menu while synced), the dry/wet bar
// with its display and the sync button; spread only on a stereo chain.
#include "editor/effects/modulation_view_controls.h"
#include "fx/modulation/phaser_dsp_fx_module.h"

namespace VST::quendel {

class phaser_module_edit_view : public fx_paired_view<dsp::sampler::phaser_dsp_fx_module> {
public:
    static constexpr int32_t open_height_pixels = 122;
    static constexpr int32_t effect_type = dsp::sampler::phaser_dsp_fx_module::type_id;
    static constexpr int32_t default_note_position = 17; // "1"
    enum tag : int32_t {
        tag_frequency_display = 11,
        tag_start_display = 12,
        tag_range_display = 13,
        tag_feedback_display = 14,
        tag_dry_wet_display = 17,
        tag_tempo_menu = 18,
        tag_spread_display = 19,
        tag_frequency_knob = 21,
        tag_start_knob = 22,
        tag_range_knob = 23,
        tag_feedback_knob = 24,
        tag_dry_wet_bar = 27,
        tag_spread_knob = 29,
        tag_sync_button = 31,
    };

    static module_fx_edit_view* create(const fx_view_args& args);
    phaser_module_edit_view(const fx_view_args& args, dsp::sampler::phaser_dsp_fx_module& phaser);

protected:
    bool synced() const override;
};

} // namespace VST::quendel
