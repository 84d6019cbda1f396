#include "fx/dynamics/dynamics_meters.h"

#include <cmath>

namespace dsp::sampler {

float time_coefficient(uint64_t frames) noexcept {
    return frames == 0 ? 0.0f : std::exp(-1.0f / float(frames));
}

} // namespace dsp::sampler
