#pragma once
// The fixed tables of the modulation matrix: source kinds, destinations with the value kind
// and range each one sets, and which source may drive which destination.
#include <cstdint>

namespace dsp::sampler {

enum modifier_source : int32_t {
    source_fix_value = 0,
    source_velocity = 1,
    source_release_velocity = 2,
    source_key_position = 3,
    source_pitchbend = 4,
    source_mono_aftertouch = 5,
    source_poly_aftertouch = 6,
    source_mod_wheel = 7,
    source_midi_automation = 8,
    source_lfo = 9,
    source_ahdsr = 10,
    source_glide = 11,
    source_flexible_envelope = 12,
    source_random = 13,
    source_key_distance = 14,
    source_key_up = 15,
    source_key_down = 16,
    source_step_modulator = 17,
    source_host_automation = 18,
    source_step_sequencer = 19,
    source_arpeggiator = 20,
    source_arranger = 21,
    source_note_off = 22,
    source_custom_control = 23,
    source_step_sequencer_pro = 24,
};
inline constexpr int32_t source_kind_count = 25;
inline constexpr int32_t destination_count = 154;

// Destinations named elsewhere in the code.
enum modifier_destination : int32_t {
    destination_none = 0,
    destination_pitch = 1,
    destination_volume = 2,
    destination_panorama = 3,
    destination_filter_frequency = 6,
    destination_lfo_intensity = 17,
    destination_play_range = 31,
    destination_note_on = 35,
    destination_note_off = 36,
    destination_midi_player_velocity = 37,
    destination_velocity = 38,
    destination_tempo = 149,
    destination_start_delay = 153,
};

enum value_kind : int32_t {
    kind_percent = 0,
    kind_frequency = 1,
    kind_volume = 2,
    kind_pitch = 3,
    kind_time = 4,
    kind_panorama = 5,
    kind_intensity = 6,
    kind_glide_keys = 7,
    kind_play_range = 8,
    kind_note_on = 9,
    kind_velocity = 10,
    kind_tempo = 11,
};
inline constexpr int32_t value_kind_count = 12;

// What choosing a destination sets: a value kind (keep_kind: the current one stays, with its
// range) with its upper and lower value, and the amount of both curves.
struct destination_setup {
    static constexpr int32_t keep_kind = -1;

    int32_t kind;
    float upper;
    float lower;
    float curve;
};
// For ids outside 0..153: keep_kind.
destination_setup get_destination_setup(int32_t destination) noexcept;

// The source menu's texts ("fix value", "velocity", ...); null for module kinds and unknown ids.
const char* source_kind_name(int32_t kind) noexcept;

bool is_module_source(int32_t kind) noexcept;
// Module and effect parameters that take a running modulation signal.
bool is_continuous_destination(int32_t destination) noexcept;
// Whether the menus offer this source for this destination.
bool is_available(int32_t destination, int32_t source) noexcept;

} // namespace dsp::sampler
