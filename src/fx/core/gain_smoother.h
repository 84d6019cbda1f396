#pragma once
// An output gain that glides: the wanted gain (the ramp's pending target) is set from any
// thread; once a block the gain moves towards it and scales the channels. A gain resting at
// exactly 1 leaves the buffers untouched, so a neutral output stage costs nothing.
#include <cstdint>

#include "fx/core/value_ramp.h"

namespace dsp {

class gain_smoother : public sampler::value_ramp {
public:
    using value_ramp::value_ramp;

    // Audio thread: restarts the glide when the wanted gain changed, moves n frames along it
    // and scales channels 0..count-1 by the gain, moving linearly while it glides.
    void process(float* const* channels, uint32_t n, uint32_t count) noexcept;
};

} // namespace dsp
