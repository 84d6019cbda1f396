#include "engine/import/dropped_files.h"

#include <utility>

#include "engine/engine_locks.h"
#include "engine/layer_audio.h"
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

} // namespace dsp::sampler
