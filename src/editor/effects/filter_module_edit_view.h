#pragma once
// The x filter's view: frequency, resonance and character, each a display and a knob, the
// slope menu and the preset control. Every edit goes into the module first; the value sent on
// with 0x10031 is the one the module then holds.
#include "editor/effects/filter_view_controls.h"
#include "editor/effects/fx_edit_view_list.h"
#include "fx/filters/filter_dsp_fx_module.h"

namespace VST::Controls {
class dynamic_option_menu_ex;
}

namespace VST::quendel {

class filter_module_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t open_height_pixels = 97;
    static constexpr int32_t effect_type = dsp::sampler::filter_dsp_fx_module::type_id;
    static constexpr double min_hz = 100.0;
    static constexpr double max_hz = 20000.0;
    static constexpr int32_t knob_root = 4;
    enum tag : int32_t {
        tag_frequency_display = 3,
        tag_resonance_display = 4,
        tag_character_display = 5,
        tag_frequency_knob = 6,
        tag_slope_menu = 7,
        tag_resonance_knob = 8,
        tag_character_knob = 9,
    };

    // The factory's creator; none for a module that is not an x filter.
    static module_fx_edit_view* create(const fx_view_args& args);

    filter_module_edit_view(const fx_view_args& args, dsp::sampler::filter_dsp_fx_module& filter);

    // The seven controls but the preset control shown while the module is open.
    void show_controls();
    // What a reset gives: 200 Hz, no resonance, character 0.
    void set_default_values();
    void update_controls() override;

    VST::Controls::dynamic_option_menu_ex* get_preset_menu() const { return preset_menu; }
    automation_vst_option_menu* get_slope_menu() const { return slope_menu; }

protected:
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { show_controls(); }

private:
    dsp::sampler::filter_dsp_fx_module* module;
    VST::Controls::dynamic_option_menu_ex* preset_menu = nullptr;
    automation_vst_option_menu* slope_menu = nullptr;
    automation_param_display* frequency_display = nullptr;
    automation_param_display* resonance_display = nullptr;
    automation_param_display* character_display = nullptr;
    automation_knob* frequency_knob = nullptr;
    automation_knob* resonance_knob = nullptr;
    automation_knob* character_knob = nullptr;
};

} // namespace VST::quendel
