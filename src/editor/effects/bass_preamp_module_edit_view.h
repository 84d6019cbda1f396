#pragma once
// The panel of the bass preamp modeler's models: presets, the model menu, the output gain, the model's
// picture and its colour over 0 to 100 %.
#include "editor/effects/impulse_model_edit_view.h"
#include "fx/convolution/impulse_model_dsp_fx_module.h"

namespace VST::quendel {

class bass_preamp_module_edit_view : public impulse_model_edit_view {
public:
    static constexpr int32_t effect_type = dsp::sampler::bass_preamp_dsp_fx_module::type_id;
    static const impulse_panel_table& panel_table();

    static module_fx_edit_view* create(const fx_view_args& args);
    bass_preamp_module_edit_view(const fx_view_args& args, dsp::sampler::bass_preamp_dsp_fx_module& module);

    dsp::sampler::bass_preamp_dsp_fx_module* get_model() const { return typed; }

private:
    dsp::sampler::bass_preamp_dsp_fx_module* typed;
};

} // namespace VST::quendel
