#pragma once
// The compressor's view: threshold, ratio, attack, release, input and output gain, soft knee
// and look-ahead, each a display and a knob (the ratio knob on a square-root law, the times
// on fourth roots), and the input, gain-reduction and output meters over the module's
// channels. Every edit goes into the module first; the value sent on with 0x10031 is the one
// the module then holds.
#include <array>

#include "editor/effects/filter_view_controls.h"
#include "editor/effects/fx_edit_view_list.h"
#include "fx/dynamics/compressor_dsp_fx_module.h"

namespace VST::Controls {
class dynamic_option_menu_ex;
}

namespace VST::quendel {

class vu_meter;

class compressor_module_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t open_height_pixels = 177;
    static constexpr int32_t effect_type = dsp::sampler::compressor_dsp_fx_module::type_id;
    static constexpr std::size_t parameters = 8;
    // Display 11 + i and knob 21 + i edit parameter i.
    static constexpr int32_t first_display_tag = 11;
    static constexpr int32_t first_knob_tag = 21;
    enum meter_tag : int32_t { tag_input_meter = 31, tag_output_meter = 41, tag_reduction_meter = 51 };

    static module_fx_edit_view* create(const fx_view_args& args);

    compressor_module_edit_view(const fx_view_args& args, dsp::sampler::compressor_dsp_fx_module& compressor);

    // The polls of the meter records (every changed mark of the three banks is cleared), then
    // the base's.
    bool isDirty() const override;

    // The nineteen controls but the preset control, shown while the module is open.
    void show_controls();
    void set_default_values();
    void update_controls() override;

    // n of parameter i as the module holds it, 0..1.
    float position_of(std::size_t i) const;

    VST::Controls::dynamic_option_menu_ex* get_preset_menu() const { return preset_menu; }
    automation_param_display* get_display(std::size_t i) const { return displays[i]; }
    automation_knob* get_knob(std::size_t i) const { return knobs[i]; }
    vu_meter* get_input_meter() const { return input_meter; }
    vu_meter* get_output_meter() const { return output_meter; }
    vu_meter* get_reduction_meter() const { return reduction_meter; }

protected:
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { show_controls(); }

private:
    void poll_meters();

    dsp::sampler::compressor_dsp_fx_module* module;
    VST::Controls::dynamic_option_menu_ex* preset_menu = nullptr;
    std::array<automation_param_display*, parameters> displays{};
    std::array<automation_knob*, parameters> knobs{};
    vu_meter* input_meter = nullptr;
    vu_meter* output_meter = nullptr;
    vu_meter* reduction_meter = nullptr;
};

} // namespace VST::quendel
