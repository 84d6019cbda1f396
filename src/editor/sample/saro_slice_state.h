#pragma once
// What the slice editor keeps in the layer's performance script and what it hands between its
// views: the eight slots' entries of `dsp_state` (names in dsp_state.slices, flags in reverse,
// locked, loop and one_shot, indexed 1 to 8), the statements that write them, the slot mask,
// the three notifications, and the slice payload a dragged region leaves for the pads.
//
// Names come from sample files and marker lists: a statement quotes every byte that is not
// printable, so it always assigns exactly the name and nothing else runs. GUI thread.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dsp::sampler {
class layer_audio;
}

namespace VST::quendel::saro_slice {

inline constexpr int32_t slot_count = 8;
inline constexpr const char* changed_notification = "saro_slice_changed";
inline constexpr const char* pad_pressed_notification = "saro_slice_pad_pressed";
inline constexpr const char* import_notification = "saro_slice_import_audio";
inline constexpr const char* create_statement = "create_if_needed_and_randomize_slices()";
inline constexpr const char* randomize_statement = "create_and_randomize_slices()";
// A payload larger than this is no slice payload and is not parsed.
inline constexpr std::size_t max_payload_bytes = 64 * 1024;

using slot_names = std::array<std::string, slot_count>;

// The Lua literal of the text in single quotes: backslash, quote and every byte below 0x20 or
// 0x7F written as escapes (three decimal digits for the unprintable ones).
std::string lua_literal(std::string_view text);
// "dsp_state.slices[n] = '...'" for the slot index 0..7 (n = index + 1).
std::string name_statement(int32_t slot, std::string_view name);
// "dsp_state.reverse[n] = true" and the like for "reverse" and "locked".
std::string flag_statement(const char* key, int32_t slot, bool on);
// The loop and one-shot assignments of mode 0 (off), 1 (loop) or 2 (one-shot), "\r\n" between.
std::string play_mode_statement(int32_t slot, int32_t mode);
// "dsp_state/slices/1" for key "slices" and slot index 0.
std::string state_path(const char* key, int32_t slot);

// The script's slot names (empty strings without a layer or script).
slot_names read_slot_names(dsp::sampler::layer_audio* layer);
// Bit i for every non-empty name of slot i.
int32_t slot_mask(const slot_names& names);
// The slot whose name it is, -1 for none (and for an empty name).
int32_t slot_of(const slot_names& names, const std::string& name);
bool read_flag(dsp::sampler::layer_audio* layer, const char* key, int32_t slot);
// Runs a statement in the layer's script; a failing one is logged by the engine and changes
// nothing. False without a layer or script.
bool run_statement(dsp::sampler::layer_audio* layer, const std::string& statement);

// The payload document of one marker name, one tab per level.
std::string payload_text(const std::string& name);
// The name of a payload (the text at data/name below drag_n_drop, "" when missing); nothing
// when the bytes are no payload (too large, no root with a child drag_n_drop).
std::optional<std::string> read_payload(std::string_view bytes);

// The notifications, posted synchronously on the GUI thread.
void post_changed(dsp::sampler::layer_audio* layer, int32_t slot, int32_t mask);
void post_pad_pressed(dsp::sampler::layer_audio* layer, int32_t slot);

} // namespace VST::quendel::saro_slice
