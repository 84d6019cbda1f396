#pragma once
// The option menus the editor makes once and shares among its controls: the automation options
// menu that every automation-aware control pops up (retargeted before each pop-up), and the
// host of the hosted plug-ins' editor windows that the menus open them through. Made with the
// editor, released with it. GUI thread only.
#include "base/memory/intrusive_ptr.h"
#include "controls/automation_access.h"
#include "controls/automation_options.h"

class sampler_engine;

namespace dsp::sampler {
class obl_gui_vst_fx_gui;
}

namespace VST::quendel {

class editor_shared_menus {
public:
    // menu_owner is the editor's owner data, handed to every menu it makes.
    editor_shared_menus(sampler_engine& engine, void* menu_owner, dsp::sampler::obl_gui_vst_fx_gui* effect_windows);
    ~editor_shared_menus();
    editor_shared_menus(const editor_shared_menus&) = delete;
    editor_shared_menus& operator=(const editor_shared_menus&) = delete;

    // Controls take their own reference.
    automation_options_ex* get_automation_options() const { return automation_options_.get(); }
    dsp::sampler::obl_gui_vst_fx_gui* get_effect_windows() const { return effect_windows_; }
    // The engine view the automation-aware controls read their targets through.
    automation_access* get_automation_access() { return &access_; }

private:
    engine_automation access_;
    memory::intrusive_ptr<automation_options_ex> automation_options_;
    dsp::sampler::obl_gui_vst_fx_gui* effect_windows_;
};

} // namespace VST::quendel
