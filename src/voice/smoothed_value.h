#pragma once
// A value that glides to its target over a ramp of frames, advanced once per block, beside the
// value object it follows. The glide itself is the modulators' smoothed value: one rule for
// every ramp of the engine.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "fx/core/parameter_values.h"
#include "modulation/smoothed_value.h"

namespace dsp {

template <class Value>
class smoothed_value {
public:
    smoothed_value(const Value& value, float current, uint64_t ramp_length) noexcept
        : ramp_{current, current, 0}, value_(value), ramp_length_(ramp_length) {}

    // A new target restarts the ramp; the same target leaves it running.
    void set_target(float target) noexcept {
        if (target == ramp_.target) return;
        ramp_.target = target;
        ramp_.frames_left = ramp_length_;
    }

    // Moves n frames along the ramp and returns the new current value.
    float advance(uint64_t n) noexcept { return ramp_.advance(n); }
    // At the target at once: nothing sounds that a glide would smooth.
    void settle() noexcept {
        ramp_.current = ramp_.target;
        ramp_.frames_left = 0;
    }

    // A pan-like control: n (held to 0..1) becomes -100..100 in whole steps on the value
    // object, and the target is what the object then holds, / 100.
    void set_normalized(float n) noexcept { set_target(set_value_normalized(n)); }
    // The value object set as set_normalized sets it, the ramp left alone: the target it asks
    // for, for an owner whose ramp only the audio thread moves.
    float set_value_normalized(float n) noexcept {
        n = values::clamp_control(n);
        value_.set(float(int(n * 200.0f + 0.5f) - 100));
        return value_.get() / 100.0f;
    }

    // A percentage: n (held to 0..1) becomes 0..100 in steps of 0.1; returns the target 0..1.
    float set_percent_normalized(float n) noexcept {
        n = values::clamp_control(n);
        const float v = float(int(n * 1000.0f + 0.5f)) / 10.0f;
        value_.set(v);
        const float t = std::clamp(v / 100.0f, 0.0f, 1.0f);
        set_target(t);
        return t;
    }

    float get_current() const noexcept { return ramp_.current; }
    float get_target() const noexcept { return ramp_.target; }
    uint64_t get_frames_left() const noexcept { return ramp_.frames_left; }
    uint64_t get_ramp_length() const noexcept { return ramp_length_; }
    // The glide itself, for an owner that moves it frame by frame (the layer's level).
    const modifier::smoothed_value& glide() const noexcept { return ramp_; }
    void set_glide(const modifier::smoothed_value& glide) noexcept { ramp_ = glide; }
    const Value& get_value() const noexcept { return value_; }
    // The value object itself, for owners that set it in its own unit and then retarget.
    Value& value() noexcept { return value_; }

private:
    modifier::smoothed_value ramp_;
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

using curved_ramp = smoothed_value<values::straight_float<100, 20000, 1>>;
using percent_ramp = smoothed_value<values::straight_float<0, 100, 10>>;

// Frames of a ramp time, in single precision and truncated as the sections compute it.
inline uint64_t ramp_frames_of(float ramp_ms, float sample_rate) noexcept {
    const float frames = ramp_ms * 0.001f * sample_rate;
    return frames > 0.0f ? static_cast<uint64_t>(frames) : 0;
}

// A cutoff-like value held to 100..20000, resting at its control value raised to the exponent.
inline curved_ramp curved_ramp_init(float value, float ramp_ms, float sample_rate, float exponent) noexcept {
    const float held = std::clamp(value, 100.0f, 20000.0f);
    const values::straight_float<100, 20000, 1> stored(held);
    const float control = std::clamp((held - 100.0f) / 19900.0f, 0.0f, 1.0f);
    return curved_ramp(stored, float(std::pow(double(control), double(exponent))), ramp_frames_of(ramp_ms, sample_rate));
}

// A percentage held to 0..100, resting at value / 100.
inline percent_ramp percent_ramp_init(float value, float ramp_ms, float sample_rate) noexcept {
    const float held = std::clamp(value, 0.0f, 100.0f);
    const values::straight_float<0, 100, 10> stored(held);
    return percent_ramp(stored, std::clamp(held * 0.01f, 0.0f, 1.0f), ramp_frames_of(ramp_ms, sample_rate));
}

} // namespace dsp::sampler
