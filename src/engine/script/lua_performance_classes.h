#pragma once
// What a performance script sees: the classes "voice_prepare", "audio_sample",
// "audio_samples" and "dsp_performance_class", and the table "layer" with the classes
// "automation" and "custom_control_config" and the function "debug_message".
//
// On the audio thread (prepare_voice, note_on) the voice's own record and the slice reads
// are there; what would allocate on the heap or take the layer's locks (changing slices,
// listing zones, automation, custom control names, console output) raises a Lua error
// instead, or does nothing for debug_message.
#include <cstdint>
#include <string>

struct lua_State;

namespace dsp::sampler {

class layer_audio;
class lua_performance_engine;
class voice_preparation;

// Registers the classes and the "layer" table in the engine's state (inside a protected call).
void register_performance_classes(lua_State* L, lua_performance_engine& engine);
// New objects on the stack; the voice preparation gains a reference that "__gc" drops.
void push_voice_prepare(lua_State* L, voice_preparation& prep);
void push_performance_object(lua_State* L, lua_performance_engine& engine);
void push_samples_object(lua_State* L, layer_audio* layer);

// The script's view of an automation path ("custom control/n", "custom knob/n",
// "custom button/n", "layer volume"): false when it names no target.
struct automation_target {
    int32_t target_type = 0;
    int32_t group_id = 0;
    int32_t parameter = 0;
};
bool parse_automation_path(const std::string& path, automation_target& target);

} // namespace dsp::sampler
