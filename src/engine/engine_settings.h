#pragma once
// What the engine takes from the settings store when it is made: every new project, layer
// set and layer inherits the output configuration from here.
#include <cstdint>

struct sampler_engine_settings {
    // "stereo outputs" and "mono outputs" (0..64 each), "surround mode".
    int32_t stereo_outputs = 1;
    int32_t mono_outputs = 0;
    bool surround_mode = false;
    // "rf-hdd cache time": how long released samples wait before they go, in ms.
    uint64_t cache_time_ms = 0;
    // "cpu cores to use": the processors that render layers, the audio thread included;
    // below 1 or above the processors online, all of them.
    int32_t cpu_cores_to_use = 1;
    // "standard output channel": where new layer channels go (0 the first stereo output,
    // 1..3 surround output 1..3).
    int32_t standard_output_channel = 0;
};
