#pragma once
// The limiter's view: threshold (on a cube law), release (on a fourth root) and output gain,
// each a display and a knob; one two-value meter per channel (input and output), stacked in
// one band that follows the module's channel count; and the readout of the highest output
// level, which a click resets.
#include <array>

#include "editor/effects/dynamics_view_controls.h"
#include "editor/effects/fx_edit_view_list.h"
#include "fx/dynamics/limiter_dsp_fx_module.h"

namespace VST::quendel {

class limiter_module_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t open_height_pixels = 132;
    static constexpr int32_t effect_type = dsp::sampler::limiter_dsp_fx_module::type_id;
    static constexpr std::size_t parameters = 3;
    enum tag : int32_t {
        tag_threshold_display = 12,
        tag_release_display = 14,
        tag_output_display = 15,
        tag_threshold_knob = 22,
        tag_release_knob = 24,
        tag_output_knob = 25,
        tag_first_meter = 31,
        tag_readout = 41,
    };

    static module_fx_edit_view* create(const fx_view_args& args);

    limiter_module_edit_view(const fx_view_args& args, dsp::sampler::limiter_dsp_fx_module& limiter);

    // The meters of the changed records (their marks cleared) and the readout; a changed module
    // is read back and its meters laid out again.
    bool isDirty() const override;

    // The meter band for the module's channel count, and what shows open or folded.
    void layout_controls();
    void set_default_values();
    void update_controls() override;

    // n of parameter i (threshold, release, output gain) as the module holds it, 0..1.
    float position_of(std::size_t i) const;

    VST::Controls::dynamic_option_menu_ex* get_preset_menu() const { return preset_menu; }
    automation_param_display* get_display(std::size_t i) const { return displays[i]; }
    automation_knob* get_knob(std::size_t i) const { return knobs[i]; }
    const channel_meters& get_meters() const { return meters; }
    mixer_peak_info* get_readout() const { return readout; }

protected:
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { layout_controls(); }

private:
    void poll_meters();

    dsp::sampler::limiter_dsp_fx_module* module;
    VST::Controls::dynamic_option_menu_ex* preset_menu = nullptr;
    std::array<automation_param_display*, parameters> displays{};
    std::array<automation_knob*, parameters> knobs{};
    channel_meters meters{};
    mixer_peak_info* readout = nullptr;
};

} // namespace VST::quendel
