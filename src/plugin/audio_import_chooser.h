#pragma once
// The import's question for a layout, answered by the audio import dialog.
#include "engine/import/import_audio_files.h"

namespace oberlune {

class audio_import_dialog_chooser : public dsp::sampler::import_layout_chooser {
public:
    void choose_layout(import_mode& mode, const void* parent_window) override;
};

} // namespace oberlune
