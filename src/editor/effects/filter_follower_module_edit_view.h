#pragma once
// The filter follower's view: the filter row of the x filter's view with the filter mode in
// the character's place, and below it the follower's intensity, attack and release and the
// output gain, each a display and a knob. Every edit goes into the module first; the value
// sent on with 0x10031 is the one the module then holds.
#include "editor/effects/filter_view_controls.h"
#include "editor/effects/fx_edit_view_list.h"
#include "fx/filters/filter_follower_dsp_fx_module.h"

namespace VST::Controls {
class dynamic_option_menu_ex;
}

namespace VST::quendel {

class filter_follower_module_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t open_height_pixels = 177;
    static constexpr int32_t effect_type = dsp::sampler::filter_follower_dsp_fx_module::type_id;
    static constexpr double min_hz = 100.0;
    static constexpr double max_hz = 20000.0;
    static constexpr int32_t knob_root = 4;
    // The time knobs show the cube root of their display position.
    static constexpr int32_t time_knob_root = 3;
    enum tag : int32_t {
        tag_frequency_display = 3,
        tag_resonance_display = 4,
        tag_mode_display = 5,
        tag_frequency_knob = 6,
        tag_slope_menu = 7,
        tag_resonance_knob = 8,
        tag_mode_knob = 9,
        tag_intensity_display = 14,
        tag_attack_display = 15,
        tag_attack_knob = 16,
        tag_release_display = 17,
        tag_release_knob = 18,
        tag_gain_display = 19,
        tag_gain_knob = 20,
        tag_intensity_knob = 21,
    };

    // The factory's creator; none for a module that is not a filter follower.
    static module_fx_edit_view* create(const fx_view_args& args);

    filter_follower_module_edit_view(const fx_view_args& args, dsp::sampler::filter_follower_dsp_fx_module& follower);

    // The fifteen controls but the preset control shown while the module is open.
    void show_controls();
    // Where a new filter follower starts: 6600 Hz, 90 % resonance and intensity, low-pass,
    // 18 ms attack, 22 ms release, 0 dB.
    void set_default_values();
    void update_controls() override;

    // A time of the follower as its display shows it: (time - minimum) / (maximum - minimum)
    // held to 0..1.
    static double time_position(const dsp::values::time_frames_base& time);

    VST::Controls::dynamic_option_menu_ex* get_preset_menu() const { return preset_menu; }
    automation_vst_option_menu* get_slope_menu() const { return slope_menu; }

protected:
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { show_controls(); }

private:
    // The module's value of a parameter as a display shows it, as 0x10031 carries it.
    float sent_value(int32_t index) const;

    dsp::sampler::filter_follower_dsp_fx_module* module;
    VST::Controls::dynamic_option_menu_ex* preset_menu = nullptr;
    automation_vst_option_menu* slope_menu = nullptr;
    automation_param_display* frequency_display = nullptr;
    automation_param_display* resonance_display = nullptr;
    automation_param_display* mode_display = nullptr;
    automation_knob* frequency_knob = nullptr;
    automation_knob* resonance_knob = nullptr;
    automation_knob* mode_knob = nullptr;
    automation_param_display* intensity_display = nullptr;
    automation_param_display* attack_display = nullptr;
    automation_param_display* release_display = nullptr;
    automation_param_display* gain_display = nullptr;
    automation_knob* intensity_knob = nullptr;
    automation_knob* attack_knob = nullptr;
    automation_knob* release_knob = nullptr;
    automation_knob* gain_knob = nullptr;
};

} // namespace VST::quendel
