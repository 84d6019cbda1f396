#pragma once
// The auto compressor's view: attack, gain and release, each a plain display and a plain knob.
// The module has no automatable parameters, so the controls carry no automation address and
// only the bypass button sends 0x10031; every edit goes straight into the module's values.
#include <array>

#include "editor/effects/fx_edit_view_list.h"
#include "fx/dynamics/auto_compressor_dsp_fx_module.h"

namespace VST::Controls {
class CVSTKnob;
class CVSTParamDisplayDeluxe;
class dynamic_option_menu_ex;
} // namespace VST::Controls

namespace VST::quendel {

class auto_compressor_module_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t open_height_pixels = 65;
    static constexpr int32_t effect_type = dsp::sampler::auto_compressor_dsp_fx_module::type_id;
    static constexpr std::size_t values = 3;
    // Display 11 + i and knob 21 + i edit value i: attack, gain, release.
    static constexpr int32_t first_display_tag = 11;
    static constexpr int32_t first_knob_tag = 21;

    static module_fx_edit_view* create(const fx_view_args& args);

    auto_compressor_module_edit_view(const fx_view_args& args, dsp::sampler::auto_compressor_dsp_fx_module& module);

    // The six controls but the preset control, shown while the module is open.
    void show_controls();
    void set_default_values();
    void update_controls() override;

    // n of value i as the module holds it, 0..1.
    float position_of(std::size_t i) const;

    VST::Controls::dynamic_option_menu_ex* get_preset_menu() const { return preset_menu; }
    VST::Controls::CVSTParamDisplayDeluxe* get_display(std::size_t i) const { return displays[i]; }
    VST::Controls::CVSTKnob* get_knob(std::size_t i) const { return knobs[i]; }

protected:
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { show_controls(); }

private:
    dsp::sampler::auto_compressor_dsp_fx_module* compressor;
    VST::Controls::dynamic_option_menu_ex* preset_menu = nullptr;
    std::array<VST::Controls::CVSTParamDisplayDeluxe*, values> displays{};
    std::array<VST::Controls::CVSTKnob*, values> knobs{};
};

} // namespace VST::quendel
