#pragma once
// The form of the audio import as the plug-in asks it, for the window tests: its geometry finds
// the buttons a person clicks ("Quick Import" is button 4; Return takes the default, "Cancel").
#include "gui/drawn_form.h"
#include "plugin/modal_dialogs.h"

namespace x11_test {

inline platform::gui::drawn_form audio_import_form() {
    return platform::gui::drawn_form(platform::audio_import_form(nullptr));
}

} // namespace x11_test
