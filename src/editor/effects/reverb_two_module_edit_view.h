#pragma once
// The reverb two's view (type 30): the reverb's upper block, then its early reflections (model
// menu, on switch, level, spread, pre delay) and its chorus (on switch, frequency, depth). The
// two switches change the module's switch word alone: they are no parameters.
#include "editor/effects/reverb_one_module_edit_view.h"

namespace VST::quendel {

class reverb_two_module_edit_view : public fx_paired_view<dsp::sampler::reverb_two_dsp_fx_module> {
public:
    static constexpr int32_t open_height_pixels = 198;
    static constexpr int32_t effect_type = dsp::sampler::reverb_two_dsp_fx_module::type_id;
    enum tag : int32_t {
        tag_model_menu = 11,
        tag_spread_display = 14,
        tag_hf_cut_display = 15,
        tag_spread_knob = 24,
        tag_reflection_menu = 31,
        tag_reflection_level = 32,
        tag_reflection_spread = 33,
        tag_reflection_pre_delay = 34,
        tag_chorus_frequency = 35,
        tag_chorus_depth = 36,
        tag_reflections_switch = 37,
        tag_chorus_switch = 38,
    };

    static module_fx_edit_view* create(const fx_view_args& args);
    reverb_two_module_edit_view(const fx_view_args& args, dsp::sampler::reverb_two_dsp_fx_module& reverb);

    void update_controls() override;

protected:
    void control_changed(platform::gui::CControl* control) override;

private:
    VST::Controls::CVSTControl* reflections_switch = nullptr;
    VST::Controls::CVSTControl* chorus_switch = nullptr;
};

} // namespace VST::quendel
