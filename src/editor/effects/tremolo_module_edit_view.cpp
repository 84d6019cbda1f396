#include "editor/effects/tremolo_module_edit_view.h"

namespace VST::quendel {

module_fx_edit_view* tremolo_module_edit_view::create(const fx_view_args& args) {
    auto* effect = dynamic_cast<dsp::sampler::tremolo_dsp_fx_module*>(args.module);
    return effect ? new tremolo_module_edit_view(args, *effect) : nullptr;
}

} // namespace VST::quendel
