#include "editor/core/oberlune_editor_factory.h"

#include "editor/core/vst_effect_editor.h"
#include "editor/effects/obl_gui_vst_fx.h"

namespace VST::quendel {

std::unique_ptr<platform::vst::effect_editor> oberlune_editor_factory::make_editor(App::CVSTEffect& effect) {
    return std::make_unique<CVSTEffectEditor>(&effect);
}

std::unique_ptr<dsp::sampler::obl_gui_vst_fx_gui> oberlune_editor_factory::make_effect_windows(App::CVSTEffect& effect) {
    return std::make_unique<dsp::sampler::obl_gui_vst_fx>(&effect);
}

oberlune_editor_factory& oberlune_editor_factory::instance() {
    static oberlune_editor_factory factory;
    return factory;
}

} // namespace VST::quendel
