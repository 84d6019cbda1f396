#pragma once
// The dual distortion's view: breakpoint, the two drives, hi tone and output gain, each a
// display and a knob (the breakpoint's knob square-tapered), and the presets.
#include "editor/effects/fx_edit_view_list.h"
#include "editor/effects/fx_view_pairs.h"
#include "fx/distortion/dual_distortion_dsp_fx_module.h"

namespace VST::quendel {

class dual_distortion_module_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t open_height_pixels = 97;
    static constexpr int32_t effect_type = dsp::sampler::dual_distortion_dsp_fx_module::type_id;
    enum tag : int32_t {
        tag_breakpoint_display = 3,
        tag_drive_a_display = 4,
        tag_drive_b_display = 5,
        tag_hi_tone_display = 6,
        tag_output_display = 7,
        tag_breakpoint_knob = 8,
        tag_drive_a_knob = 9,
        tag_drive_b_knob = 10,
        tag_hi_tone_knob = 11,
        tag_output_knob = 12,
    };

    static module_fx_edit_view* create(const fx_view_args& args);
    dual_distortion_module_edit_view(const fx_view_args& args, dsp::sampler::dual_distortion_dsp_fx_module& dual);

    void update_visibility() { pairs.set_visible(is_open()); }
    void update_controls() override;

    VST::Controls::dynamic_option_menu_ex* get_preset_menu() const { return preset_menu; }

protected:
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { update_visibility(); }

private:
    dsp::sampler::dual_distortion_dsp_fx_module* module;
    VST::Controls::dynamic_option_menu_ex* preset_menu = nullptr;
    fx_view_pairs<dsp::sampler::dual_distortion_dsp_fx_module> pairs;
};

} // namespace VST::quendel
