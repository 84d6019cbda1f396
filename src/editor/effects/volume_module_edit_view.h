#pragma once
// The volume effect's view: one gain of -24..+24 dB as a display and a knob, and the presets.
#include "editor/effects/fx_edit_view_list.h"
#include "editor/effects/fx_view_pairs.h"
#include "fx/utility/volume_dsp_fx_module.h"

namespace VST::quendel {

class volume_module_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t open_height_pixels = 65;
    static constexpr int32_t effect_type = dsp::sampler::volume_dsp_fx_module::type_id;
    enum tag : int32_t { tag_volume_display = 11, tag_volume_knob = 21 };

    static module_fx_edit_view* create(const fx_view_args& args);
    volume_module_edit_view(const fx_view_args& args, dsp::sampler::volume_dsp_fx_module& volume);

    void update_visibility();
    void update_controls() override;

    VST::Controls::dynamic_option_menu_ex* get_preset_menu() const { return preset_menu; }

protected:
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { update_visibility(); }

private:
    dsp::sampler::volume_dsp_fx_module* module;
    VST::Controls::dynamic_option_menu_ex* preset_menu = nullptr;
    fx_view_pairs<dsp::sampler::volume_dsp_fx_module> pairs;
};

} // namespace VST::quendel
