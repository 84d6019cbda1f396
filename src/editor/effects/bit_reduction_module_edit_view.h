#pragma once
// The bit reduction's view: bit depth, resample rate and output drive, each a display and a
// knob (the depth's knob square-tapered, the rate's fourth-root), the interpolation button
// and the presets.
#include "editor/effects/fx_edit_view_list.h"
#include "editor/effects/fx_view_pairs.h"
#include "fx/distortion/bit_reduction_dsp_fx_module.h"

namespace VST::quendel {

class bit_reduction_module_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t open_height_pixels = 97;
    static constexpr int32_t effect_type = dsp::sampler::bit_reduction_dsp_fx_module::type_id;
    static constexpr CPoint option_look{355, 172};
    enum tag : int32_t {
        tag_bits_display = 4,
        tag_rate_display = 5,
        tag_drive_display = 6,
        tag_bits_knob = 10,
        tag_rate_knob = 11,
        tag_option_button = 12,
        tag_drive_knob = 13,
    };

    static module_fx_edit_view* create(const fx_view_args& args);
    bit_reduction_module_edit_view(const fx_view_args& args, dsp::sampler::bit_reduction_dsp_fx_module& bits);

    void update_visibility();
    void update_controls() override;

    VST::Controls::dynamic_option_menu_ex* get_preset_menu() const { return preset_menu; }

protected:
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { update_visibility(); }

private:
    dsp::sampler::bit_reduction_dsp_fx_module* module;
    VST::Controls::dynamic_option_menu_ex* preset_menu = nullptr;
    fx_view_pairs<dsp::sampler::bit_reduction_dsp_fx_module> pairs;
    VST::Controls::CVSTOnOffButton* option_button = nullptr;
};

} // namespace VST::quendel
