#pragma once
// The lo-fi (vinyl) effect's view: dust, clicks, their volume and noise, the low and hi pass
// (each a display and a knob), the output gain, the vinyl model menu and the presets.
#include "editor/effects/fx_edit_view_list.h"
#include "editor/effects/fx_view_pairs.h"
#include "fx/distortion/lofi_dsp_fx_module.h"

namespace VST::Controls {
class vst_option_menu;
}

namespace VST::quendel {

class lofi_module_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t open_height_pixels = 100;
    static constexpr int32_t effect_type = dsp::sampler::lofi_dsp_fx_module::type_id;
    enum tag : int32_t {
        tag_output_gain = 3,
        tag_dust = 5,
        tag_clicks = 6,
        tag_noise = 7,
        tag_low_pass_display = 8,
        tag_hi_pass_display = 9,
        tag_low_pass_knob = 10,
        tag_hi_pass_knob = 11,
        tag_clicks_volume = 12,
        tag_model_menu = 13,
    };

    static module_fx_edit_view* create(const fx_view_args& args);
    lofi_module_edit_view(const fx_view_args& args, dsp::sampler::lofi_dsp_fx_module& lofi);

    void update_visibility();
    void update_controls() override;

    VST::Controls::dynamic_option_menu_ex* get_preset_menu() const { return preset_menu; }
    VST::Controls::vst_option_menu* get_model_menu() const { return model_menu; }

protected:
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { update_visibility(); }

private:
    dsp::sampler::lofi_dsp_fx_module* module;
    VST::Controls::dynamic_option_menu_ex* preset_menu = nullptr;
    fx_view_pairs<dsp::sampler::lofi_dsp_fx_module> pairs;
    VST::Controls::vst_option_menu* model_menu = nullptr;
};

} // namespace VST::quendel
