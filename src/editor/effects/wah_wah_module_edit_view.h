#pragma once
// The wah wah's view: the mode menu, sensitivity, attack, release, curve and output gain pairs
// (sensitivity's knob shows the cube, the times' knobs the cube root), and the sweep's low and
// high range displays; release only on a stereo chain.
#include "editor/effects/modulation_view_controls.h"
#include "fx/modulation/wah_wah_dsp_fx_module.h"

namespace VST::quendel {

class wah_wah_module_edit_view : public fx_paired_view<dsp::sampler::wah_wah_dsp_fx_module> {
public:
    static constexpr int32_t open_height_pixels = 154;
    static constexpr int32_t effect_type = dsp::sampler::wah_wah_dsp_fx_module::type_id;
    static constexpr CPoint mode_menu_look{1, 1290};
    static constexpr CPoint mode_menu_pressed_look{1, 1304};
    enum tag : int32_t {
        tag_mode_menu = 11,
        tag_sensitivity_display = 12,
        tag_attack_display = 13,
        tag_release_display = 14,
        tag_curve_display = 15,
        tag_output_display = 16,
        tag_sensitivity_knob = 22,
        tag_attack_knob = 23,
        tag_release_knob = 24,
        tag_curve_knob = 25,
        tag_output_knob = 26,
        tag_low_range_display = 32,
        tag_high_range_display = 36,
    };

    static module_fx_edit_view* create(const fx_view_args& args);
    wah_wah_module_edit_view(const fx_view_args& args, dsp::sampler::wah_wah_dsp_fx_module& wah);
};

} // namespace VST::quendel
