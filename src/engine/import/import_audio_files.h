#pragma once
// The one entry of every audio-file import into a layer: the layout chosen from a mode word or
// by asking a person, the files loaded through the audio pools, their names read and counted,
// then the layout step. Synchronous, for tests and tools; the editor runs the same steps with
// the load on a worker of its own (the audio import run of the editor).
#include <cstdint>
#include <vector>

#include "audio/url/sample_url.h"
#include "engine/import/import_info.h"
#include "engine/import/import_mode.h"

class audio_import_load;

namespace quendel::filez {
class audio_pools;
}

namespace dsp::sampler {

// Asks a person for the layout: the audio import dialog of the plug-in shell.
class import_layout_chooser {
public:
    virtual ~import_layout_chooser() = default;
    // Fills the record as the dialog does: mode 0 and chosen false when cancelled.
    virtual void choose_layout(import_mode& mode, const void* parent_window) = 0;
};

// The layout of the import: the file count noted, then mode word 0 asks the chooser (without
// one it counts as cancelled) and any other word is decoded. False when nothing is to be
// imported (cancelled, or a word that names no layout).
bool choose_import_layout(import_mode& mode, std::size_t file_count, int32_t mode_word, int32_t key,
                          import_layout_chooser* chooser, const void* parent_window);

// After a load: its files join the context in URL order and its refusals with their reasons;
// the load's own counts go.
void add_loaded_files(import_info& context, audio_import_load& load);

// The whole import on the calling thread: the layout, the load of every URL in order, the
// layout step, the pools topped up, and one alert titled "Holvo Oberlune" naming every file not
// imported and why. The layer's loading option decides whether samples are loaded whole.
void import_audio_files(import_info& context, quendel::filez::audio_pools& pools,
                        const std::vector<quendel::filez::sample_url>& urls, int32_t mode_word, int32_t key,
                        const void* parent_frame, import_layout_chooser* chooser = nullptr);

// The one alert of an import, when some file was not imported.
void show_import_summary(const import_info& context);

} // namespace dsp::sampler
