#pragma once
// The ring modulator's view: the carrier frequency as a display and a cube-root knob, and the
// shape menu (which writes its parameter itself).
#include "editor/effects/modulation_view_controls.h"
#include "fx/modulation/ring_modulator_dsp_fx_module.h"

namespace VST::quendel {

class ring_modulator_module_edit_view : public fx_paired_view<dsp::sampler::ring_modulator_dsp_fx_module> {
public:
    static constexpr int32_t open_height_pixels = 65;
    static constexpr int32_t effect_type = dsp::sampler::ring_modulator_dsp_fx_module::type_id;
    enum tag : int32_t { tag_frequency_display = 11, tag_shape_menu = 12, tag_frequency_knob = 21 };

    static module_fx_edit_view* create(const fx_view_args& args);
    ring_modulator_module_edit_view(const fx_view_args& args,
                                    dsp::sampler::ring_modulator_dsp_fx_module& ring);
};

} // namespace VST::quendel
