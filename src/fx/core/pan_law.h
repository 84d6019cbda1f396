#pragma once
// The square-root pan law of the panning effects: a place x from -1 (left) to 1 (right) gives
// the left gain sqrt(1 - x) and the right gain sqrt(1 + x); both are 1 in the centre, the far
// side falls to 0 and the near side rises to sqrt 2, so the summed power stays constant.
#include <cmath>

namespace dsp {

inline void equal_power_gains(float x, float& a, float& b) noexcept {
    a = std::sqrt(1.0f - x);
    b = std::sqrt(1.0f + x);
}

} // namespace dsp
