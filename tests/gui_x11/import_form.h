#pragma once
// The form of the audio import as the plug-in asks it, for the window tests: its geometry finds
// the buttons a person clicks ("Quick Import" is button 4; Return takes the default, "Cancel").
#include "gui/drawn_form.h"
#include "ui/back_end.h"

namespace x11_test {

inline platform::gui::drawn_form audio_import_form() {
    platform::ui::form_dialog form;
    form.width = 480;
    form.height = 188;
    for (int i = 0; i < 8; ++i) {
        platform::ui::form_field f;
        f.label = "field";
        f.is_switch = i != 3 && i != 5;
        form.fields.push_back(f);
    }
    form.buttons = {"X-Y-Z", "Multi Key", "Chromatic", "One Key", "Quick Import", "Cancel"};
    form.default_button = form.cancel_button = 5;
    return platform::gui::drawn_form(form);
}

} // namespace x11_test
