#include "editor/effects/vibrato_module_edit_view.h"

namespace VST::quendel {

module_fx_edit_view* vibrato_module_edit_view::create(const fx_view_args& args) {
    auto* effect = dynamic_cast<dsp::sampler::vibrato_dsp_fx_module*>(args.module);
    return effect ? new vibrato_module_edit_view(args, *effect) : nullptr;
}

} // namespace VST::quendel
