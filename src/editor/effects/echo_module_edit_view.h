#pragma once
// The echo's view (type 25): its type menu, the delay, echos, de pan and hf damp displays over
// their knobs (delay and hf damp on cube-root knobs), the sync switch that puts the note-value
// menu in the delay's place, and the dry/wet bar. De pan shows on a stereo chain only.
#include "editor/effects/modulation_view_controls.h"
#include "fx/delay/echo_dsp_fx_module.h"

namespace VST::quendel {

class echo_module_edit_view : public fx_paired_view<dsp::sampler::echo_dsp_fx_module> {
public:
    static constexpr int32_t open_height_pixels = 122;
    static constexpr int32_t effect_type = dsp::sampler::echo_dsp_fx_module::type_id;
    static constexpr int32_t default_note_position = 17; // "1"
    enum tag : int32_t {
        tag_type_menu = 11,
        tag_delay_display = 12,
        tag_tempo_menu = 13,
        tag_echos_display = 14,
        tag_de_pan_display = 15,
        tag_mix_display = 16,
        tag_sync_button = 17,
        tag_hf_damp_display = 18,
        tag_delay_knob = 22,
        tag_echos_knob = 24,
        tag_de_pan_knob = 25,
        tag_mix_bar = 26,
        tag_hf_damp_knob = 28,
    };

    static module_fx_edit_view* create(const fx_view_args& args);
    echo_module_edit_view(const fx_view_args& args, dsp::sampler::echo_dsp_fx_module& echo);

protected:
    bool synced() const override;
};

} // namespace VST::quendel
