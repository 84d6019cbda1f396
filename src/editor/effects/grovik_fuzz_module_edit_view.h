#pragma once
// The panel of the fuzz's drive ("fuzz"), tone and level: the amplifier models' layout over its table.
#include "editor/effects/amp_model_view_layout.h"
#include "fx/amp/grovik_fuzz_dsp_fx_module.h"

namespace VST::quendel {

class grovik_fuzz_module_edit_view : public amp_model_edit_view {
public:
    static constexpr int32_t effect_type = dsp::sampler::grovik_fuzz_dsp_fx_module::type_id;
    static const amp_panel_table& panel_table();

    static module_fx_edit_view* create(const fx_view_args& args);
    grovik_fuzz_module_edit_view(const fx_view_args& args, dsp::sampler::grovik_fuzz_dsp_fx_module& module);
    dsp::sampler::grovik_fuzz_dsp_fx_module* get_model() const { return model; }

private:
    dsp::sampler::grovik_fuzz_dsp_fx_module* model;
};

} // namespace VST::quendel
