#include "engine/import/import_audio_files.h"

#include "audio/pools/audio_pools.h"
#include "base/platform/dialogs.h"
#include "engine/import/audio_import_load.h"
#include "engine/layer/layer_audio.h"

namespace dsp::sampler {

bool choose_import_layout(import_mode& mode, std::size_t file_count, int32_t mode_word, int32_t key,
                          import_layout_chooser* chooser, const void* parent_window) {
    mode.file_count = int32_t(file_count);
    if (mode_word == 0) {
        mode.mode = import_layout::none;
        mode.chosen = false;
        if (chooser) chooser->choose_layout(mode, parent_window);
    } else {
        decode_mode_word(mode_word, key, mode);
    }
    return mode.mode >= import_layout::xyz && mode.mode <= import_layout::quick;
}

void add_loaded_files(import_info& context, audio_import_load& load) {
    for (const import_refusal& refused : load.get_refusals())
        context.refuse(refused.file_name, refused.reason, refused.while_loading);
    for (const audio_import_load::loaded_file& file : load.get_loaded()) {
        try {
            context.add_file(file.url, file.audio);
        } catch (const err::exception& e) {
            context.refuse(file.url.get_file_name(), e.what(), false);
        }
    }
    load.release();
}

void import_audio_files(import_info& context, quendel::filez::audio_pools& pools,
                        const std::vector<quendel::filez::sample_url>& urls, int32_t mode_word, int32_t key,
                        const void* parent_frame, import_layout_chooser* chooser) {
    if (!choose_import_layout(context.mode, urls.size(), mode_word, key, chooser, parent_frame)) return;
    audio_import_load load(pools, urls, context.layer->reads_whole_samples());
    load.run();
    add_loaded_files(context, load);
    context.build_sections_and_zones(pools);
    // The layer holds what it placed; what the import alone held goes with the files.
    context.release_files();
    show_import_summary(context);
}

void show_import_summary(const import_info& context) {
    const std::string summary = context.get_summary();
    if (!summary.empty()) platform::message_box(summary, platform::alert_title);
}

} // namespace dsp::sampler
