#pragma once
// Tempo-synchronised rates: a tempo index 0..38 names a note length in beats (one cycle of an
// LFO, one step of a sequencer, one repeat of a delay). The table is shared by the LFO and
// step modules, the play-back tracks and every effect with a synced rate. Control values
// (knobs, automation) walk the indexes in ascending length order, not in index order.
#include <cstdint>

namespace dsp::sampler {

inline constexpr int32_t tempo_index_count = 39;
inline constexpr int32_t menu_tempo_index = 21; // a quarter of a beat
inline constexpr int32_t one_beat_tempo_index = 15;
// The tempo a synced rate follows when no clock is at hand: the clock's own default.
inline constexpr double default_tempo = 120.0;

inline int32_t clamp_tempo_index(int32_t index) noexcept {
    return index < 0 ? 0 : index >= tempo_index_count ? tempo_index_count - 1 : index;
}

// Beats of a tempo index; -1 (a track without a length) gives 0, other indexes are clamped.
double note_length_beats(int32_t tempo_index) noexcept;
// The index's place in ascending length order (0 shortest .. 38 longest), and back; both
// clamp their argument to 0..38.
int32_t tempo_position_of_index(int32_t tempo_index) noexcept;
int32_t tempo_index_at_position(int32_t position) noexcept;

// The control value 0..1 of an index (its place / 38), and the index of a control value
// (the nearest place, halves rounded up; outside 0..1 and not-a-number clamped).
float tempo_control_of_index(int32_t tempo_index) noexcept;
int32_t tempo_index_of_control(float control) noexcept;

// The note length at a place in ascending order as the tempo menus name it ("1 / 16", "3 / 2",
// "1 / 32 t", "32"); the place is clamped to 0..38.
const char* tempo_note_name(int32_t position) noexcept;

// Cycles per second of an index at a tempo in beats per minute.
double tempo_sync_rate(int32_t tempo_index, double tempo) noexcept;
// Frames of one note length at a tempo and a sample rate.
double tempo_sync_frames(int32_t tempo_index, double tempo, double sample_rate) noexcept;

} // namespace dsp::sampler
