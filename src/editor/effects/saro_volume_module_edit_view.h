#pragma once
// The Saro volume's view (type 41): the volume display and knob (-12..+12 dB) on the volume's
// background, marked with the sibling product's red "SARO" in its title strip.
#include "editor/effects/modulation_view_controls.h"
#include "fx/utility/saro_volume_dsp_fx_module.h"

namespace VST::quendel {

class saro_volume_module_edit_view : public fx_paired_view<dsp::sampler::saro_volume_dsp_fx_module> {
public:
    static constexpr int32_t open_height_pixels = 65;
    static constexpr int32_t effect_type = dsp::sampler::saro_volume_dsp_fx_module::type_id;
    enum tag : int32_t { tag_volume_display = 11, tag_volume_knob = 21 };

    static module_fx_edit_view* create(const fx_view_args& args);
    saro_volume_module_edit_view(const fx_view_args& args, dsp::sampler::saro_volume_dsp_fx_module& volume);

    void draw(CDrawContext* context) override;
};

} // namespace VST::quendel
