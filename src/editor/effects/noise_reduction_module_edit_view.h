#pragma once
// The noise reduction's view: its threshold as a display and a knob, and the presets (kept in
// the temporary folder, as the effect's own).
#include "editor/effects/fx_edit_view_list.h"
#include "editor/effects/fx_view_pairs.h"
#include "fx/utility/noise_reduction_dsp_fx_module.h"

namespace VST::quendel {

class noise_reduction_module_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t open_height_pixels = 65;
    static constexpr int32_t effect_type = dsp::sampler::noise_reduction_dsp_fx_module::type_id;
    enum tag : int32_t { tag_threshold_display = 11, tag_threshold_knob = 21 };

    static module_fx_edit_view* create(const fx_view_args& args);
    noise_reduction_module_edit_view(const fx_view_args& args, dsp::sampler::noise_reduction_dsp_fx_module& effect);

    void update_visibility();
    void update_controls() override;

    VST::Controls::dynamic_option_menu_ex* get_preset_menu() const { return preset_menu; }

protected:
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { update_visibility(); }

private:
    dsp::sampler::noise_reduction_dsp_fx_module* module;
    VST::Controls::dynamic_option_menu_ex* preset_menu = nullptr;
    fx_view_pairs<dsp::sampler::noise_reduction_dsp_fx_module> pairs;
};

} // namespace VST::quendel
