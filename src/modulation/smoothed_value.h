#pragma once
// A value that glides to its target in whole steps of frames: {current, target, frames left}.
// A new target restarts the glide from wherever current stands.
#include <cstdint>

namespace dsp::modifier {

struct smoothed_value {
    float current = 0.0f;
    float target = 0.0f;
    uint64_t frames_left = 0;

    // Moves m frames along the glide and returns the new current value.
    float advance(uint64_t m) noexcept {
        if (frames_left == 0) return current;
        if (m < frames_left) {
            current += (target - current) * float(m) / float(frames_left);
            frames_left -= m;
        } else {
            current = target;
            frames_left = 0;
        }
        return current;
    }
};

} // namespace dsp::modifier
