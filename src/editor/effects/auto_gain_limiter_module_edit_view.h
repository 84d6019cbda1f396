#pragma once
// The auto gain limiter's view: input gain, threshold, release (the knob on a cube root) and
// soft knee, each a plain display and a plain knob; one two-value meter for channel 0 and the
// readout of the highest output level, which a click resets. The module has no automatable
// parameters: only the bypass button sends 0x10031, and a new threshold or knee raises the
// module's curve-rebuild mark.
#include <array>

#include "editor/effects/dynamics_view_controls.h"
#include "editor/effects/fx_edit_view_list.h"
#include "fx/dynamics/auto_gain_limiter_dsp_fx_module.h"

namespace VST::quendel {

class auto_gain_limiter_module_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t open_height_pixels = 132;
    static constexpr int32_t effect_type = dsp::sampler::auto_gain_limiter_dsp_fx_module::type_id;
    static constexpr std::size_t values = 4;
    // Display 11 + i and knob 21 + i edit value i: input gain, threshold, release, soft knee.
    static constexpr int32_t first_display_tag = 11;
    static constexpr int32_t first_knob_tag = 21;
    static constexpr int32_t tag_first_meter = 31;
    static constexpr int32_t tag_readout = 41;

    static module_fx_edit_view* create(const fx_view_args& args);

    auto_gain_limiter_module_edit_view(const fx_view_args& args,
                                       dsp::sampler::auto_gain_limiter_dsp_fx_module& module);

    // Every meter's held values (the records' changed marks untouched) and the readout, then
    // the base's.
    bool isDirty() const override;

    // Open: the displays, knobs, meter 31 and the readout; meters 32 to 39 stay hidden.
    void show_controls();
    void set_default_values();
    void update_controls() override;

    // n of value i as the module holds it, 0..1.
    float position_of(std::size_t i) const;

    VST::Controls::dynamic_option_menu_ex* get_preset_menu() const { return preset_menu; }
    VST::Controls::CVSTParamDisplayDeluxe* get_display(std::size_t i) const { return displays[i]; }
    VST::Controls::CVSTKnob* get_knob(std::size_t i) const { return knobs[i]; }
    const channel_meters& get_meters() const { return meters; }
    mixer_peak_info* get_readout() const { return readout; }

protected:
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { show_controls(); }

private:
    void poll_meters();

    dsp::sampler::auto_gain_limiter_dsp_fx_module* limiter;
    VST::Controls::dynamic_option_menu_ex* preset_menu = nullptr;
    std::array<VST::Controls::CVSTParamDisplayDeluxe*, values> displays{};
    std::array<VST::Controls::CVSTKnob*, values> knobs{};
    channel_meters meters{};
    mixer_peak_info* readout = nullptr;
};

} // namespace VST::quendel
