#pragma once
// A smoothed control value of an effect: the editor and automation set a new target at any
// time; the audio thread takes it up at its next block and glides there over the whole ramp
// length, so a parameter jump never clicks. Every effect keeps one per smoothed value.
#include <cstdint>

#include "fx/core/shared_field.h"

namespace dsp::sampler {

class value_ramp {
public:
    static constexpr uint64_t default_length = 1764; // 40 ms at 44100 Hz, until a rate is set

    // Where the value stood at the start and at the end of one block.
    struct segment {
        float start;
        float end;
        // The value at frame i of a block of n frames, moving linearly.
        float at(uint32_t i, uint32_t n) const noexcept { return start + float(i) * ((end - start) / float(n)); }
        float step(uint32_t n) const noexcept { return (end - start) / float(n); }
    };

    // The frames of a 100 ms glide at a sample rate: at least 1 (a glide of 0 frames would
    // never move), rates past any real one held, and the default for a rate that is not a number.
    static uint64_t glide_length(float rate) noexcept;

    explicit value_ramp(float value = 0.0f, uint64_t length = default_length) noexcept
        : current_(value), target_(value), pending_(value), length_(length) {}
    value_ramp(const value_ramp&) = default;
    value_ramp& operator=(const value_ramp&) = default;

    // The glide of a tenth of a second at a sample rate, whole frames; a rate that is not a
    // positive number keeps the default.
    static uint64_t tenth_of(float sample_rate) noexcept {
        const double frames = 0.1 * double(sample_rate);
        return frames >= 1.0 && frames < 1e9 ? uint64_t(frames) : frames >= 1e9 ? uint64_t(1e9) : default_length;
    }

    // Any thread: the value to glide to, taken up at the next block.
    void set_target(float value) noexcept { pending_ = value; }
    // Not while a block runs: the length of a glide, from the sample rate.
    void set_length(uint64_t frames) noexcept { length_ = frames; }
    // Not while a block runs: takes another ramp's state but keeps this one's length, which
    // belongs to this module's rate.
    void assign_keeping_length(const value_ramp& other) noexcept {
        const uint64_t own = length_;
        *this = other;
        length_ = own;
    }
    // Not while a block runs: stands at value at once, with no glide.
    void jump_to(float value) noexcept;

    // Audio thread, once per block: starts a new glide when a new target is pending, moves n
    // frames along it and returns where the block started and ended.
    segment next_block(uint32_t n) noexcept;

    // Audio thread: no glide running and none pending, so a block would stay at the current value.
    bool is_resting() const noexcept { return frames_left_ == 0 && pending_.load() == target_; }

    float get_current() const noexcept { return current_; }
    float get_target() const noexcept { return target_; }
    float get_pending_target() const noexcept { return pending_.load(); }
    uint64_t get_frames_left() const noexcept { return frames_left_; }
    uint64_t get_length() const noexcept { return length_; }

private:
    void advance(uint64_t n) noexcept;

    float current_;
    float target_;
    uint64_t frames_left_ = 0;
    shared_field<float> pending_;
    uint64_t length_;
};

} // namespace dsp::sampler
