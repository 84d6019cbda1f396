#pragma once
// A click-free gain change on channel buffers: the gain glides to the wanted gain over the ramp
// length, spread over as many blocks as it takes. A constant gain of exactly 1 leaves the
// buffers alone.
#include <cstdint>

#include "modulation/smoothed_value.h"

namespace dsp {

class gain_smoother {
public:
    gain_smoother(float gain, uint64_t ramp_length) noexcept : ramp_{gain, gain, 0}, wanted_(gain), ramp_length_(ramp_length) {}

    // The gain of the parameter value behind it; picked up by the next process.
    void set_wanted_gain(float gain) noexcept { wanted_ = gain; }
    void set_ramp_length(uint64_t frames) noexcept { ramp_length_ = frames; }

    void process(float* const* channels, uint64_t n, uint32_t channel_count) noexcept;

    float get_current() const noexcept { return ramp_.current; }
    float get_target() const noexcept { return ramp_.target; }
    uint64_t get_frames_left() const noexcept { return ramp_.frames_left; }

private:
    modifier::smoothed_value ramp_;
    float wanted_;
    uint64_t ramp_length_;
};

} // namespace dsp
