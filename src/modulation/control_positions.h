#pragma once
// The menu positions that automation walks for the MIDI modules' grid and speed settings: a
// control value 0..1 picks a position, a position names a stored value. Grid positions run in
// ascending note length with position 0 for none; speed positions run from a quarter of the
// speed to four times it.
#include <cstdint>

#include "fx/core/parameter_values.h"
#include "fx/core/tempo_sync.h"

namespace dsp::sampler {

inline constexpr int32_t grid_positions = 39; // the last grid position
inline constexpr int32_t speed_positions = 4; // the last speed position
// Speed index at each position: 1/4, 1/2, 1, 2 and 4 times.
inline constexpr int32_t speed_at_positions[speed_positions + 1] = {3, 1, 0, 2, 4};

// The position of a control value among 0..last, halves rounded up.
inline int32_t position_of(float v, int32_t last) noexcept {
    return int32_t(values::clamp_control(v) * float(last) + 0.5f);
}

// A note-length index, or -1 for position 0.
inline int32_t grid_at_position(int32_t p) noexcept { return p <= 0 ? -1 : tempo_index_at_position(p - 1); }
inline int32_t grid_position(int32_t grid) noexcept { return grid < 0 ? 0 : tempo_position_of_index(grid) + 1; }

inline int32_t speed_at_position(int32_t p) noexcept {
    return speed_at_positions[p < 0 ? 0 : p > speed_positions ? speed_positions : p];
}
// 0 for a speed the table does not hold.
inline int32_t speed_position(int32_t speed) noexcept {
    for (int32_t p = 0; p <= speed_positions; ++p)
        if (speed_at_positions[p] == speed) return p;
    return 0;
}

} // namespace dsp::sampler
