#pragma once
// A value that glides to its target over a ramp of frames, advanced once per block.
#include <cstdint>

#include "fx/core/parameter_values.h"

namespace dsp {

template <class Value>
class smoothed_value {
public:
    smoothed_value(const Value& value, float current, uint64_t ramp_length) noexcept
        : current_(current), target_(current), value_(value), ramp_length_(ramp_length) {}

    // A new target restarts the ramp; the same target leaves it running.
    void set_target(float target) noexcept {
        if (target == target_) return;
        target_ = target;
        frames_left_ = ramp_length_;
    }

    // Moves n frames along the ramp and returns the new current value.
    float advance(uint64_t n) noexcept {
        if (frames_left_ == 0) return current_;
        if (n < frames_left_) {
            current_ += (target_ - current_) * static_cast<float>(n) / static_cast<float>(frames_left_);
            frames_left_ -= n;
        } else {
            current_ = target_;
            frames_left_ = 0;
        }
        return current_;
    }

    float get_current() const noexcept { return current_; }
    float get_target() const noexcept { return target_; }
    uint64_t get_frames_left() const noexcept { return frames_left_; }
    uint64_t get_ramp_length() const noexcept { return ramp_length_; }
    const Value& get_value() const noexcept { return value_; }

private:
    float current_;
    float target_;
    uint64_t frames_left_ = 0;
    Value value_;
    uint64_t ramp_length_;
};

} // namespace dsp

namespace dsp::sampler {

using gain_ramp = smoothed_value<values::volume<-120, 12, 10>>;

// A gain ramp resting at the gain of db, gliding over ramp_ms at the sample rate once moved.
inline gain_ramp gain_ramp_init(float db, float ramp_ms, float sample_rate) noexcept {
    const values::volume<-120, 12, 10> volume(db);
    return gain_ramp(volume, volume.get_gain(), static_cast<uint64_t>(double(ramp_ms) * 0.001 * double(sample_rate) + 0.5));
}

} // namespace dsp::sampler
