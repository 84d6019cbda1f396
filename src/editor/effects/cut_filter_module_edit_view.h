#pragma once
// The twin views of the low-cut and the hi-cut filter: a frequency display and knob and the
// slope menu, one design whose twins differ only in their preset folder, category and reset
// values. Every edit goes into the module first; the value sent on with 0x10031 is the one the
// module then holds.
#include "editor/effects/filter_view_controls.h"
#include "editor/effects/fx_edit_view_list.h"
#include "fx/filters/cut_filter_dsp_fx_module.h"

namespace VST::Controls {
class dynamic_option_menu_ex;
}

namespace VST::quendel {

// What tells the twins apart.
struct cut_filter_twin {
    int32_t effect_type;
    const char* preset_folder;
    // The reset value of the display and the knob.
    float default_value;
};

class cut_filter_module_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t open_height_pixels = 65;
    static constexpr double min_hz = 10.0;
    static constexpr double max_hz = 20000.0;
    static constexpr int32_t knob_root = 3;
    enum tag : int32_t {
        tag_frequency_display = 11,
        tag_slope_menu = 12,
        tag_frequency_knob = 21,
    };

    cut_filter_module_edit_view(const fx_view_args& args, dsp::sampler::cut_filter_dsp_fx_module& filter,
                                const cut_filter_twin& twin);

    // The display, the slope menu and the knob shown while the module is open.
    void show_controls();
    void set_default_values();
    void update_controls() override;

    const cut_filter_twin& get_twin() const { return twin; }
    VST::Controls::dynamic_option_menu_ex* get_preset_menu() const { return preset_menu; }
    automation_vst_option_menu* get_slope_menu() const { return slope_menu; }

protected:
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { show_controls(); }

private:
    dsp::sampler::cut_filter_dsp_fx_module* module;
    const cut_filter_twin twin;
    VST::Controls::dynamic_option_menu_ex* preset_menu = nullptr;
    automation_param_display* frequency_display = nullptr;
    automation_vst_option_menu* slope_menu = nullptr;
    automation_knob* frequency_knob = nullptr;
};

class low_cut_filter_module_edit_view : public cut_filter_module_edit_view {
public:
    static constexpr int32_t effect_type = dsp::sampler::low_cut_filter_dsp_fx_module::type_id;
    static constexpr cut_filter_twin twin_values{effect_type, "com.files.main/presets/Low Cut Filter", 0.0f};

    // The factory's creator; none for a module that is not a low cut.
    static module_fx_edit_view* create(const fx_view_args& args);
    low_cut_filter_module_edit_view(const fx_view_args& args, dsp::sampler::low_cut_filter_dsp_fx_module& filter)
        : cut_filter_module_edit_view(args, filter, twin_values) {}
};

class hi_cut_filter_module_edit_view : public cut_filter_module_edit_view {
public:
    static constexpr int32_t effect_type = dsp::sampler::hi_cut_filter_dsp_fx_module::type_id;
    static constexpr cut_filter_twin twin_values{effect_type, "com.files.main/presets/High Cut Filter", 1.0f};

    // The factory's creator; none for a module that is not a hi cut.
    static module_fx_edit_view* create(const fx_view_args& args);
    hi_cut_filter_module_edit_view(const fx_view_args& args, dsp::sampler::hi_cut_filter_dsp_fx_module& filter)
        : cut_filter_module_edit_view(args, filter, twin_values) {}
};

} // namespace VST::quendel
