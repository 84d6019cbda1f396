#pragma once
// The factory the shared object's entry installs: every instance gets a CVSTEffectEditor.
#include "plugin/editor_factory.h"

namespace VST::quendel {

class oberlune_editor_factory : public App::editor_factory {
public:
    std::unique_ptr<platform::vst::effect_editor> make_editor(App::CVSTEffect& effect) override;
    std::unique_ptr<dsp::sampler::obl_gui_vst_fx_gui> make_effect_windows(App::CVSTEffect& effect) override;

    // The process's one factory.
    static oberlune_editor_factory& instance();
};

} // namespace VST::quendel
