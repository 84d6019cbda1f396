#pragma once
// The vintage EQ's view: three bands of a gain (a knob and a display that mirror each other)
// and a frequency display, and the output gain as a display and a knob. Every change re-reads
// every control from the module. It draws nothing of its own.
#include <array>

#include "editor/effects/eq_view_controls.h"
#include "editor/effects/fx_edit_view_list.h"
#include "fx/eq/vintage_eq_dsp_fx_module.h"

namespace VST::Controls {
class dynamic_option_menu_ex;
}

namespace VST::quendel {

class vintage_eq_module_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t open_height_pixels = 131;
    static constexpr int32_t effect_type = dsp::sampler::vintage_eq_dsp_fx_module::type_id;
    static constexpr std::size_t band_count = 3;
    static constexpr int32_t tag_first_knob = 21;
    static constexpr int32_t tag_output_gain = 41;
    static constexpr int32_t tag_output_knob = 42;
    // 0.1 dB a step over -24 to 24 dB.
    static constexpr int32_t knob_steps = 480;

    // The factory's creator; none for a module that is not a vintage EQ.
    static module_fx_edit_view* create(const fx_view_args& args);

    vintage_eq_module_edit_view(const fx_view_args& args, dsp::sampler::vintage_eq_dsp_fx_module& eq);

    // The six band displays, the three knobs and the output's display and knob shown while the
    // module is open.
    void show_controls();
    void set_default_values();
    void update_controls() override;

    VST::Controls::dynamic_option_menu_ex* get_preset_menu() const { return preset_menu; }

protected:
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { show_controls(); }

private:
    dsp::sampler::vintage_eq_dsp_fx_module* module;
    VST::Controls::dynamic_option_menu_ex* preset_menu = nullptr;
    // Tags 11 to 16: the gain and the frequency of each band.
    std::array<automation_param_display*, 6> displays{};
    std::array<automation_knob*, band_count> knobs{};
    automation_param_display* output_display = nullptr;
    automation_knob* output_knob = nullptr;
};

} // namespace VST::quendel
