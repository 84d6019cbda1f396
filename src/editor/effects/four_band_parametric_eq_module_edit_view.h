#pragma once
// The four-band parametric EQ's view, the six-band view's twin: two bands, the low shelf in the
// left column and the hi shelf in the right, each with its switch, and the output gain as a
// display and a level bar that the user drags. A change of the output gain re-reads every
// control, so that the display and the bar agree. It draws nothing of its own.
#include <array>

#include "editor/effects/eq_view_controls.h"
#include "editor/effects/fx_edit_view_list.h"
#include "fx/eq/parametric_eq_dsp_fx_module.h"

namespace VST::Controls {
class dynamic_option_menu_ex;
class CVSTOnOffButton;
class vu_meter_edit;
}

namespace VST::quendel {

class four_band_parametric_eq_module_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t open_height_pixels = 106;
    static constexpr int32_t effect_type = dsp::sampler::four_band_parametric_eq_dsp_fx_module::type_id;
    static constexpr std::size_t band_count = 4;
    static constexpr int32_t tag_output_gain = 41;
    static constexpr int32_t tag_level_bar = 42;
    // The bar's unlit look in the header sheet, its lit look one frame below.
    static constexpr CPoint level_bar_look{1, 505};
    static constexpr int32_t level_bar_frame_height = 14;

    // The factory's creator; none for a module that is not a four-band EQ.
    static module_fx_edit_view* create(const fx_view_args& args);

    four_band_parametric_eq_module_edit_view(const fx_view_args& args,
                                             dsp::sampler::four_band_parametric_eq_dsp_fx_module& eq);

    // The four switches, the eleven displays and the level bar shown while the module is open.
    void show_controls();
    void set_default_values();
    void update_controls() override;

    VST::Controls::dynamic_option_menu_ex* get_preset_menu() const { return preset_menu; }
    VST::Controls::vu_meter_edit* get_level_bar() const { return level_bar; }

protected:
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { show_controls(); }

private:
    dsp::sampler::four_band_parametric_eq_dsp_fx_module* module;
    VST::Controls::dynamic_option_menu_ex* preset_menu = nullptr;
    // Band 1, band 2, the low shelf, the hi shelf (tags 31, 32, 35, 36).
    std::array<VST::Controls::CVSTOnOffButton*, band_count> buttons{};
    // Tags 11 to 16, 23, 24, 26, 27 and 41, in that order.
    std::array<automation_param_display*, 11> displays{};
    VST::Controls::vu_meter_edit* level_bar = nullptr;
};

} // namespace VST::quendel
