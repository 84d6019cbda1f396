#pragma once
// What a layer asks of its script performance while it plays. Declared here, below the
// script part, and defined there (each the performance's own call), so that the layer never
// includes the part above it. Audio thread.
#include <cstdint>

namespace dsp::sampler {

class lua_performance;
class voice_preparation;

void script_note_on(lua_performance& script, int8_t key, int8_t velocity) noexcept;
void script_prepare_voice(lua_performance& script, voice_preparation& prep) noexcept;

} // namespace dsp::sampler
