#include "engine/import/dropped_files.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "base/err/exception.h"
#include "base/files/directory_iterator.h"
#include "base/files/file_kind.h"
#include "base/files/hdd_file.h"
#include "engine/engine_locks.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "modulation/midi_region_ex.h"
#include "voice/zone.h"

namespace dsp::sampler {

namespace {

using dropped_layer_hold = ranked_hold<ranked_ticket_lock>;

} // namespace

int32_t replace_layer_with_loaded(sampler_engine& engine, int32_t replaced_id, std::unique_ptr<layer_audio> loaded,
                                  const std::string& file_url) {
    if (!loaded) return 0;
    if (layer_audio* replaced = engine.get_layer(replaced_id)) {
        loaded->set_midi_input(replaced->get_midi_input_port(), replaced->get_midi_input_channel());
        // Marked modified while it is set up, as every layer the editor changes.
        loaded->set_modified(true);
        const uint32_t carried = replaced->get_flags() & replaced_layer_carried_flags;
        loaded->clear_flags(replaced_layer_carried_flags);
        loaded->set_flags(carried);
    }
    loaded->set_file_url(file_url);
    loaded->set_modified(false);
    return engine.insert_layer(replaced_id, std::move(loaded));
}

int32_t add_midi_file_zone(layer_audio& layer, const midi::midi_region& region, const std::string& name, int32_t key) {
    midi::midi_region_ex shared(960);
    shared.assign_and_rebuild(region);
    zone_settings settings;
    settings.id = 0;
    settings.root_key = settings.key_low = settings.key_high = key;
    settings.velocity_low = 0;
    settings.velocity_high = 127;
    settings.name = name;
    settings.flags = zone::flag_selected | zone::flag_fixed_pitch;
    // 0 dB: the gain of every MIDI-file zone the browser and the layer strip make.
    settings.volume_db = 0.0f;
    const zone made(settings, shared, nullptr);
    int32_t id = 0;
    {
        dropped_layer_hold hold(layer.get_layer_lock());
        id = layer.add_zone(made);
    }
    layer.refresh_sections();
    return id;
}

void collect_dropped_folder(std::vector<files::filepath>& out, const files::filepath& folder, int32_t levels) {
    if (levels <= 0) return;
    try {
        for (files::directory_iterator it(folder), end; it != end; ++it) {
            const files::filepath& item = it.current;
            if (item.is_hidden()) continue;
            if (item.is_folder())
                collect_dropped_folder(out, item, levels - 1);
            else
                out.push_back(item);
        }
    } catch (const err::exception&) {
        // A folder that cannot be read: the other items still count.
    }
}

int32_t dropped_file_kind(const files::filepath& file, const char* log_prefix) {
    std::error_code failed;
    if (!std::filesystem::is_regular_file(file.get_path(), failed)) return files::file_kind_unknown;
    try {
        files::hdd_file in(file, files::File_Read_Access);
        return files::get_file_type(in);
    } catch (const err::exception& e) {
        err::log(std::string(log_prefix) + file.get_path() + ": " + e.what(), err::log_level_debug,
                 err::log_file_and_console);
    }
    return files::file_kind_unknown;
}

} // namespace dsp::sampler
