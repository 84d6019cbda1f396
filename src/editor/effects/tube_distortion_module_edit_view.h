#pragma once
// The tube distortion's view: drive, low cut, high damp and output gain, each a display and a
// knob (the two filters' knobs cube-tapered), the shape menu and the presets.
#include "editor/effects/fx_edit_view_list.h"
#include "editor/effects/fx_view_pairs.h"
#include "fx/distortion/tube_distortion_dsp_fx_module.h"

namespace VST::quendel {

class tube_distortion_module_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t open_height_pixels = 97;
    static constexpr int32_t effect_type = dsp::sampler::tube_distortion_dsp_fx_module::type_id;
    enum tag : int32_t {
        tag_drive_display = 11,
        tag_low_cut_display = 12,
        tag_high_damp_display = 13,
        tag_shape_menu = 14,
        tag_output_display = 15,
        tag_drive_knob = 21,
        tag_low_cut_knob = 22,
        tag_high_damp_knob = 23,
        tag_output_knob = 25,
    };

    static module_fx_edit_view* create(const fx_view_args& args);
    tube_distortion_module_edit_view(const fx_view_args& args, dsp::sampler::tube_distortion_dsp_fx_module& tube);

    void update_visibility();
    void update_controls() override;

    VST::Controls::dynamic_option_menu_ex* get_preset_menu() const { return preset_menu; }
    VST::Controls::vst_option_menu* get_shape_menu() const { return shape_menu; }

protected:
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { update_visibility(); }

private:
    dsp::sampler::tube_distortion_dsp_fx_module* module;
    VST::Controls::dynamic_option_menu_ex* preset_menu = nullptr;
    fx_view_pairs<dsp::sampler::tube_distortion_dsp_fx_module> pairs;
    VST::Controls::vst_option_menu* shape_menu = nullptr;
};

} // namespace VST::quendel
