#pragma once
// The levels a voice hears, while they differ from those of its layer and sections: a note
// struck while a volume or pan glides starts at the level in force at its first frame, and
// follows the controllers from there with glides of its own until its layer's or section's
// meet them. The layer that renders the voice keeps them (level_glides); the voice only
// carries them.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "fx/core/level_change_log.h"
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
    // As a ramp's new target restarts it from where it stands; the same target leaves it running
    // unless the change asks for a new start.
    void retarget(float target, uint64_t frames, bool anew = false) noexcept {
        if (target == to && !anew) return;
        from = value();
        to = target;
        length = frames;
        elapsed = 0;
    }
    void stand(float at) noexcept { *this = {at, at, 0, 0}; }
    // The changes of one frame, in the order they came.
    void take(const level_change& c, uint64_t frames) noexcept {
        if (c.stands) stand(c.stand);
        if (c.glides) retarget(c.to, frames, c.restarts);
    }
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
    // The levels a voice may hear apart: its layer's (the layer's and the layer section's
    // volumes and pans), its alternate's own section's, and its own section's.
    enum unit : uint8_t { layer_unit, group_unit, section_unit };
    static constexpr std::size_t unit_count = 3;
    static constexpr std::size_t glide_count = 8;

    std::array<level_glide, glide_count> glides{};
    // Whether the voice hears its own glides of each (else those of its layer or section).
    std::array<bool, unit_count> apart{};

    static constexpr std::size_t first_glide(unit u) noexcept { return u == layer_unit ? 0 : u == group_unit ? 4 : 6; }
    level_glide* of(unit u) noexcept { return glides.data() + first_glide(u); }
    bool any_apart() const noexcept { return apart[0] || apart[1] || apart[2]; }
};

} // namespace dsp::sampler
