#pragma once
// The live value a voice follows: the combined value of the parameters it was registered with
// (the layer's, section's and zone's volume, pitch or pan), reached along a ramp of 1764 frames
// (40 ms at 44100 Hz, the same length at every rate) whenever the combination changes.
//
// The parameters are members of the objects that own the voice's zone and outlive the voice;
// the editor writes them while the audio thread reads them (relaxed atomics, read once per
// block). Registration happens while the voice is prepared, on the rendering thread, so the
// list is held inline and never allocates.
#include <cstdint>

#include "modulation/smoothed_value.h"

namespace dsp::sampler {

template <class Parameter>
class voice_follower {
public:
    static constexpr uint64_t ramp_frames = 1764;
    static constexpr uint32_t capacity = 8;

    explicit voice_follower(float initial) noexcept : ramp_{initial, initial, 0} {}
    voice_follower(const voice_follower&) = delete;
    voice_follower& operator=(const voice_follower&) = delete;

    // False when the list is full; the parameter is then not followed.
    bool follow(const Parameter& p) noexcept {
        if (count_ == capacity) return false;
        followed_[count_++] = &p;
        return true;
    }

    // A candidate other than the target becomes the target and restarts the ramp from
    // wherever the current value stands.
    void retarget(float candidate) noexcept {
        if (candidate == ramp_.target) return;
        ramp_.target = candidate;
        ramp_.frames_left = ramp_frames;
    }

    // Current value and target become the value at once: no glide from where it stood.
    void jump(float value) noexcept {
        ramp_.current = value;
        ramp_.target = value;
        ramp_.frames_left = 0;
    }

    // Moves n frames along the ramp and returns the new current value.
    float advance(uint64_t n) noexcept { return ramp_.advance(n); }

    template <class Read>
    float product(Read read) const noexcept {
        float x = 1.0f;
        for (uint32_t i = 0; i < count_; ++i) x *= read(*followed_[i]);
        return x;
    }
    template <class Read>
    float sum(Read read) const noexcept {
        float x = 0.0f;
        for (uint32_t i = 0; i < count_; ++i) x += read(*followed_[i]);
        return x;
    }

    float get_current() const noexcept { return ramp_.current; }
    float get_target() const noexcept { return ramp_.target; }
    uint64_t get_frames_left() const noexcept { return ramp_.frames_left; }
    uint32_t get_count() const noexcept { return count_; }

private:
    modifier::smoothed_value ramp_;
    const Parameter* followed_[capacity] = {};
    uint32_t count_ = 0;
};

} // namespace dsp::sampler
