#include "fx/dynamics/dynamics_meters.h"

#include <cmath>

namespace dsp::sampler {

float time_coefficient(uint64_t frames) noexcept {
    return frames == 0 ? 0.0f : std::exp(-1.0f / float(frames));
}

uint32_t millisecond_delay(float sample_rate, uint32_t ring_size) noexcept {
    const float n = 0.001f * sample_rate;
    if (!(n >= 1.0f)) return 1;
    return n >= float(ring_size) ? ring_size : uint32_t(n);
}

} // namespace dsp::sampler
