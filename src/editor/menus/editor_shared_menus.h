#pragma once
// The option menus the editor makes once and shares among its controls: the automation options
// menu that every automation-aware control pops up (retargeted before each pop-up), the layer
// options menu, and the host of the hosted plug-ins' editor windows that the menus open them
// through. Made with the editor, released with it: the layer options menu first, then the
// automation options menu. A control that took its own reference keeps its menu alive after
// that; the last reference deletes it. GUI thread only.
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

    // Controls take their own reference. Null once released.
    automation_options_ex* get_automation_options() const { return automation_options_.get(); }
    // The layer options menu (VST::quendel::layer_options_ex) the editor hands over as it is
    // made; none before that.
    platform::option_menu::menu* get_layer_options() const { return layer_options_.get(); }
    // Takes the record's reference on a layer options menu made elsewhere.
    void set_layer_options(platform::option_menu::menu* menu) { layer_options_ = menu; }
    // The editor's teardown: the layer options menu, then the automation options menu, each
    // released once (the destructor does it when nobody did). The menus no longer reach the
    // engine view, which goes with the record.
    void release() noexcept;
    dsp::sampler::obl_gui_vst_fx_gui* get_effect_windows() const { return effect_windows_; }
    // The engine view the automation-aware controls read their targets through.
    automation_access* get_automation_access() { return &access_; }

private:
    engine_automation access_;
    memory::intrusive_ptr<automation_options_ex> automation_options_;
    memory::intrusive_ptr<platform::option_menu::menu> layer_options_;
    dsp::sampler::obl_gui_vst_fx_gui* effect_windows_;
};

} // namespace VST::quendel
