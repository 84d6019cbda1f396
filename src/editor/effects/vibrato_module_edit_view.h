#pragma once
// The vibrato's view: the panel every tremolo and vibrato shows, for the vibrato module.
#include "editor/effects/tremolo_vibrato_edit_view.h"

namespace VST::quendel {

class vibrato_module_edit_view : public tremolo_vibrato_edit_view {
public:
    static constexpr int32_t effect_type = dsp::sampler::vibrato_dsp_fx_module::type_id;

    static module_fx_edit_view* create(const fx_view_args& args);
    vibrato_module_edit_view(const fx_view_args& args, dsp::sampler::vibrato_dsp_fx_module& vibrato)
        : tremolo_vibrato_edit_view(args, vibrato, effect_type) {}
};

} // namespace VST::quendel
