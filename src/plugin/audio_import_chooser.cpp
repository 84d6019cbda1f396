#include "plugin/audio_import_chooser.h"

#include "plugin/modal_dialogs.h"

namespace oberlune {

void audio_import_dialog_chooser::choose_layout(import_mode& mode, const void* parent_window) {
    platform::run_audio_import_dialog(mode, parent_window);
}

} // namespace oberlune
