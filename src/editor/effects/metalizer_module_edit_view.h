#pragma once
// The metalizer's view: its frequency as a display and a cube-tapered knob, the mode and
// quality menus (which write their parameters themselves) and the presets.
#include "editor/effects/fx_edit_view_list.h"
#include "editor/effects/fx_view_pairs.h"
#include "fx/modulation/metalizer_dsp_fx_module.h"

namespace VST::quendel {

class metalizer_module_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t open_height_pixels = 65;
    static constexpr int32_t effect_type = dsp::sampler::metalizer_dsp_fx_module::type_id;
    enum tag : int32_t { tag_frequency_display = 11, tag_mode_menu = 12, tag_quality_menu = 13, tag_frequency_knob = 21 };

    static module_fx_edit_view* create(const fx_view_args& args);
    metalizer_module_edit_view(const fx_view_args& args, dsp::sampler::metalizer_dsp_fx_module& effect);

    void update_visibility();
    void update_controls() override;

    VST::Controls::dynamic_option_menu_ex* get_preset_menu() const { return preset_menu; }
    VST::Controls::vst_option_menu* get_mode_menu() const { return mode_menu; }
    VST::Controls::vst_option_menu* get_quality_menu() const { return quality_menu; }

protected:
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { update_visibility(); }

private:
    dsp::sampler::metalizer_dsp_fx_module* module;
    VST::Controls::dynamic_option_menu_ex* preset_menu = nullptr;
    fx_view_pairs<dsp::sampler::metalizer_dsp_fx_module> pairs;
    VST::Controls::vst_option_menu* mode_menu = nullptr;
    VST::Controls::vst_option_menu* quality_menu = nullptr;
};

} // namespace VST::quendel
