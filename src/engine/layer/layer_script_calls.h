#pragma once
// What a layer asks of its script performance while it plays. Declared here, below the
// script part, and defined there (each the performance's own call), so that the layer never
// includes the part above it. Audio thread.
#include <cstdint>
#include <memory>

namespace dsp::sampler {

class lua_performance;
class voice_preparation;

void script_note_on(lua_performance& script, int8_t key, int8_t velocity) noexcept;
void script_prepare_voice(lua_performance& script, voice_preparation& prep) noexcept;

// The layer owns its performance without seeing the whole type; a plain std::unique_ptr to a
// performance converts to this one.
struct lua_performance_deleter {
    lua_performance_deleter() noexcept = default;
    lua_performance_deleter(std::default_delete<lua_performance>) noexcept {}
    void operator()(lua_performance* script) const noexcept;
};
using lua_performance_ptr = std::unique_ptr<lua_performance, lua_performance_deleter>;

} // namespace dsp::sampler
