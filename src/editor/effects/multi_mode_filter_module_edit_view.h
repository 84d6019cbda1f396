#pragma once
// The multi-mode filter's view: frequency, resonance and the levels of the low-pass, band-pass
// and high-pass outputs, each a display above its knob, and the slope menu. Every edit goes
// into the module first; the value sent on with 0x10031 is the one the module then holds.
#include "editor/effects/filter_view_controls.h"
#include "editor/effects/fx_edit_view_list.h"
#include "fx/filters/multi_mode_filter_dsp_fx_module.h"

namespace VST::Controls {
class dynamic_option_menu_ex;
}

namespace VST::quendel {

class multi_mode_filter_module_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t open_height_pixels = 117;
    static constexpr int32_t effect_type = dsp::sampler::multi_mode_filter_dsp_fx_module::type_id;
    static constexpr double min_hz = 100.0;
    static constexpr double max_hz = 20000.0;
    static constexpr int32_t knob_root = 4;
    // A level's knob shows the cube of its display position.
    static constexpr int32_t volume_knob_power = 3;
    // There is no tag 22.
    enum tag : int32_t {
        tag_frequency_display = 11,
        tag_slope_menu = 12,
        tag_resonance_display = 13,
        tag_lp_volume_display = 14,
        tag_bp_volume_display = 15,
        tag_hp_volume_display = 16,
        tag_frequency_knob = 21,
        tag_resonance_knob = 23,
        tag_lp_volume_knob = 24,
        tag_bp_volume_knob = 25,
        tag_hp_volume_knob = 26,
    };

    // The factory's creator; none for a module that is not a multi-mode filter.
    static module_fx_edit_view* create(const fx_view_args& args);

    multi_mode_filter_module_edit_view(const fx_view_args& args, dsp::sampler::multi_mode_filter_dsp_fx_module& filter);

    // The eleven controls but the preset control shown while the module is open.
    void show_controls();
    // 0 dB for the low-pass level, 100 Hz, no resonance and silence for the other two levels.
    void set_default_values();
    void update_controls() override;

    // A level of L dB as its display shows it: (L + 120) / 120 held to 0..1.
    static double volume_position(double db);

    VST::Controls::dynamic_option_menu_ex* get_preset_menu() const { return preset_menu; }
    automation_vst_option_menu* get_slope_menu() const { return slope_menu; }

protected:
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { show_controls(); }

private:
    using output = dsp::sampler::multi_mode_filter_dsp_fx_module::output;
    // The level of one output from its display (knob false) or its knob.
    void set_volume(output which, double v, bool knob);

    dsp::sampler::multi_mode_filter_dsp_fx_module* module;
    VST::Controls::dynamic_option_menu_ex* preset_menu = nullptr;
    automation_param_display* frequency_display = nullptr;
    automation_vst_option_menu* slope_menu = nullptr;
    automation_param_display* resonance_display = nullptr;
    automation_param_display* volume_displays[3] = {};
    automation_knob* frequency_knob = nullptr;
    automation_knob* resonance_knob = nullptr;
    automation_knob* volume_knobs[3] = {};
};

} // namespace VST::quendel
