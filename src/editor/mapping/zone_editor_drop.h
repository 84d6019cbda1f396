#pragma once
// What the zone map's drops need of the editor: the engine, the pools, the recent-layers
// list, the editor's audio import run and alerts, and the listener of the loading events. The
// construction makes one per map.
#include <cstdint>

#include "editor/mapping/zone_editor.h"

class CVSTEffectEditor;
class hd_access;
class sampler_engine;

namespace quendel::filez {
class audio_pools;
}

namespace VST::quendel {

class audio_import_run;
class editor_alerts;

struct zone_editor::drop_target {
    static constexpr int32_t event_zones_changed = 0x10000;
    static constexpr int32_t event_rebuild_layer_slots = 0x10019;
    static constexpr int32_t event_update_controls = 0x1000F;
    static constexpr int32_t event_loading_begins = 0x10023;
    static constexpr int32_t event_loading_ends = 0x10024;
    static constexpr int32_t event_clear_audio_editor = 0x1003B;
    // Folder levels a dropped folder is searched down to (its own files are level 1).
    static constexpr int32_t folder_levels = 3;
    static constexpr const char* not_taken_reason = "neither an audio, MIDI, layer nor section file";
    static constexpr const char* not_found_reason = "the file cannot be found";

    sampler_engine* engine = nullptr;
    ::quendel::filez::audio_pools* pools = nullptr;
    hd_access* recent = nullptr;                    // may be null
    audio_import_run* audio_import = nullptr;       // null: audio files are refused
    editor_alerts* alerts = nullptr;                // may be null: refusals only logged
    VST::Controls::CVSTControlListener* listener = nullptr;
};

// The construction's step after it made the map: the zone options menu on its secondary click
// and the drops over the editor's engine, pools, recent layers, audio import and alerts.
void attach_zone_map_parts(CVSTEffectEditor& editor, zone_editor& map);

} // namespace VST::quendel
