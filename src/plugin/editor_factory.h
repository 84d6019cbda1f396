#pragma once
// How an instance gets its editor. The editor lies above the plug-in library, so the plug-in
// object knows it only through this interface; the shared object's entry installs the one
// factory of the process before it makes the first instance. Without a factory (the plug-in's
// own tests, the render tools) an instance has no editor.
#include <memory>

#include "vsthost/obl_gui_vst_fx_gui.h"

namespace platform::vst {
class effect_editor;
}

namespace App {

class CVSTEffect;

class editor_factory {
public:
    virtual ~editor_factory() = default;

    // The instance's editor, made at the end of its constructor; it holds the instance's
    // engine and process-wide state for its whole life and is deleted before them.
    virtual std::unique_ptr<platform::vst::effect_editor> make_editor(CVSTEffect& effect) = 0;
    // A new host of hosted plug-ins' editor windows for the instance, which owns it (made
    // before its engine, destroyed after it) and whose engine hands it to every effect slot;
    // null for none.
    virtual std::unique_ptr<dsp::sampler::obl_gui_vst_fx_gui> make_effect_windows(CVSTEffect& effect) {
        (void)effect;
        return nullptr;
    }
};

// Not owned; it must live as long as the process makes instances. Null removes it.
void install_editor_factory(editor_factory* factory) noexcept;
editor_factory* get_editor_factory() noexcept;

} // namespace App
