#pragma once
// The tremolo's view: the panel every tremolo and vibrato shows, for the tremolo module.
#include "editor/effects/tremolo_vibrato_edit_view.h"

namespace VST::quendel {

class tremolo_module_edit_view : public tremolo_vibrato_edit_view {
public:
    static constexpr int32_t effect_type = dsp::sampler::tremolo_dsp_fx_module::type_id;

    static module_fx_edit_view* create(const fx_view_args& args);
    tremolo_module_edit_view(const fx_view_args& args, dsp::sampler::tremolo_dsp_fx_module& tremolo)
        : tremolo_vibrato_edit_view(args, tremolo, effect_type) {}
};

} // namespace VST::quendel
