#pragma once
// The auto filter's view: frequency, resonance, depth and speed pairs (frequency and speed on
// cube-root knobs), the slope menu, the sync button and the note-value menu that takes the
// speed's place while synced. The module only keeps these settings.
#include "editor/effects/modulation_view_controls.h"
#include "fx/modulation/auto_filter_dsp_fx_module.h"

namespace VST::quendel {

class auto_filter_module_edit_view : public fx_paired_view<dsp::sampler::auto_filter_dsp_fx_module> {
public:
    static constexpr int32_t open_height_pixels = 117;
    static constexpr int32_t effect_type = dsp::sampler::auto_filter_dsp_fx_module::type_id;
    static constexpr int32_t default_note_position = 22; // "4"
    enum tag : int32_t {
        tag_frequency_display = 11,
        tag_slope_menu = 12,
        tag_resonance_display = 13,
        tag_depth_display = 14,
        tag_speed_display = 15,
        tag_frequency_knob = 21,
        tag_resonance_knob = 23,
        tag_depth_knob = 24,
        tag_speed_knob = 25,
        tag_tempo_menu = 35,
        tag_sync_button = 36,
    };

    static module_fx_edit_view* create(const fx_view_args& args);
    auto_filter_module_edit_view(const fx_view_args& args, dsp::sampler::auto_filter_dsp_fx_module& filter);

protected:
    bool synced() const override;
};

} // namespace VST::quendel
