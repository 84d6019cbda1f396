#pragma once
// The side-chain gate's view: the module's ten stored values, each a plain display and a plain
// knob (the knobs on cube roots), and nine two-value meters in one place. The module has no
// automatable parameters: only the bypass button sends 0x10031. Displays 17 to 20 share one
// rectangle, and the knobs stack in two places; a click goes to the first visible one in list
// order (display 17, knobs 21 and 22).
#include <array>

#include "editor/effects/dynamics_view_controls.h"
#include "editor/effects/fx_edit_view_list.h"
#include "fx/dynamics/gate_dsp_fx_module.h"

namespace VST::quendel {

class sc_gate_module_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t open_height_pixels = 122;
    static constexpr int32_t effect_type = dsp::sampler::sc_gate_dsp_fx_module::type_id;
    static constexpr std::size_t values = dsp::sampler::sc_gate_dsp_fx_module::value_count;
    // Display 11 + i and knob 21 + i edit value i (chunk order).
    static constexpr int32_t first_display_tag = 11;
    static constexpr int32_t first_knob_tag = 21;
    static constexpr int32_t tag_first_meter = 31;

    static module_fx_edit_view* create(const fx_view_args& args);

    sc_gate_module_edit_view(const fx_view_args& args, dsp::sampler::sc_gate_dsp_fx_module& module);

    // Every meter's held values (the records' changed marks untouched), then the base's.
    bool isDirty() const override;

    // The 29 value and meter controls, shown while the module is open.
    void show_controls();
    void set_default_values();
    void update_controls() override;

    VST::Controls::dynamic_option_menu_ex* get_preset_menu() const { return preset_menu; }
    VST::Controls::CVSTParamDisplayDeluxe* get_display(std::size_t i) const { return displays[i]; }
    VST::Controls::CVSTKnob* get_knob(std::size_t i) const { return knobs[i]; }
    const channel_meters& get_meters() const { return meters; }

protected:
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { show_controls(); }

private:
    dsp::sampler::sc_gate_dsp_fx_module* gate;
    VST::Controls::dynamic_option_menu_ex* preset_menu = nullptr;
    std::array<VST::Controls::CVSTParamDisplayDeluxe*, values> displays{};
    std::array<VST::Controls::CVSTKnob*, values> knobs{};
    channel_meters meters{};
};

} // namespace VST::quendel
