#pragma once
// The level of its layer as one voice hears it, while that differs from the layer's own: a note
// struck while the layer's volume or pan glides starts at the level in force at its first frame,
// and follows the controllers from there with glides of its own until the layer's meet them.
// The layer that renders the voice keeps it (layer_level); the voice only carries it.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "modulation/smoothed_value.h"

namespace dsp::sampler {

// One glide of a level: from a value to a target over a length of frames, elapsed of them gone.
// Each frame's value comes from the glide's start, so a glide cut anywhere is the glide whole.
struct level_glide {
    float from = 0.0f;
    float to = 0.0f;
    uint64_t length = 0;
    uint64_t elapsed = 0;

    // The value that many frames on.
    float value(uint64_t later = 0) const noexcept {
        const uint64_t at = elapsed + later;
        return at >= length ? to : from + (to - from) * (float(at) / float(length));
    }
    bool moving() const noexcept { return elapsed < length; }
    void advance(uint64_t frames) noexcept { elapsed = moving() ? std::min(length, elapsed + frames) : elapsed; }
    // As a ramp's new target restarts it from where it stands; the same target leaves it running.
    void retarget(float target, uint64_t frames) noexcept {
        if (target == to) return;
        from = value();
        to = target;
        length = frames;
        elapsed = 0;
    }
    void stand(float at) noexcept { *this = {at, at, 0, 0}; }
    // The same course from here on.
    bool meets(const level_glide& other) const noexcept {
        if (!moving() && !other.moving()) return to == other.to;
        return from == other.from && to == other.to && length == other.length && elapsed == other.elapsed;
    }

    // The glide of a ramp that stands where it stands: what is left of it from here.
    static level_glide of(const modifier::smoothed_value& ramp) noexcept {
        return {ramp.current, ramp.target, ramp.frames_left, 0};
    }
    modifier::smoothed_value as_ramp() const noexcept { return {value(), to, moving() ? length - elapsed : 0}; }
};

struct heard_level {
    static constexpr std::size_t glide_count = 4;
    using glides_type = std::array<level_glide, glide_count>;

    glides_type glides{};
    // Whether the voice hears its own glides (else the layer's).
    bool apart = false;
};

} // namespace dsp::sampler
