#pragma once
// The engine settings the render and menu tests make their engines with.
#include "engine/engine_settings.h"

namespace test_support {

// One stereo output, no mono ones, one core.
inline sampler_engine_settings one_stereo_output() {
    sampler_engine_settings s;
    s.stereo_outputs = 1;
    s.mono_outputs = 0;
    s.cpu_cores_to_use = 1;
    return s;
}

} // namespace test_support
