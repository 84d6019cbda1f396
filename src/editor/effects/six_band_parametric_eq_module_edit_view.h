#pragma once
// The six-band parametric EQ's view: four bands (frequency, gain, bandwidth) and the two
// shelves (frequency and gain), each with its switch, and the output gain. It draws nothing of
// its own: no curve, grid or scale. A value sent on with 0x10031 is the one the module holds
// after the edit; the band switches change the module and send nothing.
#include <array>

#include "editor/effects/eq_view_controls.h"
#include "editor/effects/fx_edit_view_list.h"
#include "fx/eq/parametric_eq_dsp_fx_module.h"

namespace VST::Controls {
class dynamic_option_menu_ex;
class CVSTOnOffButton;
}

namespace VST::quendel {

class six_band_parametric_eq_module_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t open_height_pixels = 122;
    static constexpr int32_t effect_type = dsp::sampler::six_band_parametric_eq_dsp_fx_module::type_id;
    static constexpr std::size_t band_count = 6;
    // Bands 1 to 4, the low shelf, the hi shelf.
    static constexpr int32_t tag_first_button = 31;
    static constexpr int32_t tag_output_gain = 41;

    // The factory's creator; none for a module that is not a six-band EQ.
    static module_fx_edit_view* create(const fx_view_args& args);

    six_band_parametric_eq_module_edit_view(const fx_view_args& args,
                                            dsp::sampler::six_band_parametric_eq_dsp_fx_module& eq);

    // The six switches and the seventeen displays shown while the module is open.
    void show_controls();
    void set_default_values();
    void update_controls() override;

    VST::Controls::dynamic_option_menu_ex* get_preset_menu() const { return preset_menu; }
    VST::Controls::CVSTOnOffButton* get_band_button(std::size_t band) const { return buttons[band]; }

protected:
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { show_controls(); }

private:
    dsp::sampler::six_band_parametric_eq_dsp_fx_module* module;
    VST::Controls::dynamic_option_menu_ex* preset_menu = nullptr;
    std::array<VST::Controls::CVSTOnOffButton*, band_count> buttons{};
    // Tags 11 to 24, 26, 27 and 41, in that order.
    std::array<automation_param_display*, 17> displays{};
};

} // namespace VST::quendel
