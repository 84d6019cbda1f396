#pragma once
// The Saro reverb's view (type 43): the reverb's layout with a wet mix in place of the dry/wet
// mix, its size and wet displays in red, all controls shown on any chain, the red "SARO" in
// its title strip and its own selection frame.
#include "editor/effects/reverb_one_module_edit_view.h"
#include "fx/reverb/saro_reverb_one_dsp_fx_module.h"

namespace VST::quendel {

class saro_reverb_one_module_edit_view : public fx_paired_view<dsp::sampler::saro_reverb_one_dsp_fx_module> {
public:
    static constexpr int32_t open_height_pixels = 142;
    static constexpr int32_t effect_type = dsp::sampler::saro_reverb_one_dsp_fx_module::type_id;
    enum tag : int32_t {
        tag_model_menu = 11,
        tag_level_display = 12,
        tag_size_display = 13,
        tag_spread_display = 14,
        tag_hf_cut_display = 15,
        tag_pre_delay_display = 16,
        tag_wet_display = 17,
        tag_level_knob = 22,
        tag_wet_bar = 27,
    };

    static module_fx_edit_view* create(const fx_view_args& args);
    saro_reverb_one_module_edit_view(const fx_view_args& args, dsp::sampler::saro_reverb_one_dsp_fx_module& reverb);

    void draw(CDrawContext* context) override;
};

} // namespace VST::quendel
