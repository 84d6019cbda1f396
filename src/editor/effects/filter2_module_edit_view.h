#pragma once
// The view of the filter every layer owns (and that can stand in a chain): its filter type
// menu, the frequency and resonance displays, and a pad on which one handle sets both, across
// for the frequency and up for the resonance. The pad's axes are its hidden slave (the
// frequency's knob position) and the resonance display itself.
#include "editor/effects/filter_view_controls.h"
#include "editor/effects/fx_edit_view_list.h"
#include "fx/filters/filter2_dsp_fx_module.h"

namespace VST::Controls {
class dynamic_option_menu_ex;
class CVST2DControl;
class CVSTSlaveControl;
}

namespace VST::quendel {

class filter2_module_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t open_height_pixels = 126;
    static constexpr int32_t effect_type = dsp::sampler::filter2_dsp_fx_module::type_id;
    static constexpr double min_hz = 100.0;
    static constexpr double max_hz = 20000.0;
    static constexpr int32_t knob_root = 4;
    // Fifteen filter types: low-pass, high-pass and band-pass of 2, 4, 6, 10 and 12 poles.
    static constexpr int32_t type_menu_variant = 2;
    static constexpr CRect pad_rect{68, 23, 298, 113};
    // The handle's picture in the header sheet, and its travel from the pad's top-left.
    static constexpr CPoint handle_look{382, 55};
    static constexpr int32_t handle_size = 7;
    static constexpr int32_t x_travel = 223;
    static constexpr int32_t y_travel = 83;
    enum tag : int32_t {
        tag_frequency_display = 3,
        tag_resonance_display = 4,
        tag_pad_x = 5,
        tag_type_menu = 7,
        tag_pad = 9,
    };

    // The factory's creator; none for a module that is not a filter2.
    static module_fx_edit_view* create(const fx_view_args& args);

    filter2_module_edit_view(const fx_view_args& args, dsp::sampler::filter2_dsp_fx_module& filter);

    // The type menu, the two displays and the pad shown while the module is open; the slave is
    // never shown.
    void show_controls();
    // 200 Hz, no resonance.
    void set_default_values();
    void update_controls() override;

    VST::Controls::dynamic_option_menu_ex* get_preset_menu() const { return preset_menu; }
    automation_vst_option_menu* get_type_menu() const { return type_menu; }
    VST::Controls::CVST2DControl* get_pad() const { return pad; }
    VST::Controls::CVSTSlaveControl* get_pad_x() const { return pad_x; }

protected:
    // Only the partner of the reporting control is brought up to date, not every control.
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { show_controls(); }

private:
    double position() const;

    dsp::sampler::filter2_dsp_fx_module* module;
    VST::Controls::dynamic_option_menu_ex* preset_menu = nullptr;
    automation_vst_option_menu* type_menu = nullptr;
    automation_param_display* frequency_display = nullptr;
    automation_param_display* resonance_display = nullptr;
    VST::Controls::CVST2DControl* pad = nullptr;
    VST::Controls::CVSTSlaveControl* pad_x = nullptr;
};

} // namespace VST::quendel
