#pragma once
// The arithmetic of the values the editor's update routines give their controls: 0 to 1,
// with the markers -1 (the selected objects differ) and -2 (nothing to show) passed on as they
// are, so that no marker turns into a number or a NaN.
#include <algorithm>
#include <cmath>

namespace VST::quendel {

inline constexpr float no_value = -2.0f;
inline constexpr float differing_values = -1.0f;

// Limited to 0..1; NaN gives 0.
inline float clamp_unit(float v) { return v > 0.0f ? std::min(v, 1.0f) : 0.0f; }

// The filter frequency knob's curve: the fourth root of a 0..1 value; markers pass on.
inline float fourth_root(float v) { return v < 0.0f ? v : std::sqrt(std::sqrt(v)); }

} // namespace VST::quendel
