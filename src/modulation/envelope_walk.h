#pragma once
// What the envelope modulators share around their segment walks: splitting a block at a
// voice's pending release or at the layer's note events, and mapping a raw curve rendered
// with children into the caller's buffer through the ramp kernels.
#include <algorithm>
#include <cstdint>

#include "modulation/ahdsr_segment.h"
#include "modulation/layer_note_events.h"

namespace dsp::modifier {

// Maps a raw curve e into y by op: minimum + range x e, or for a bipolar curve (-1..1)
// minimum + range x (e + 1) / 2. x is the base value of the replacing forms.
void map_raw(block_op op, bool bipolar, float* y, const float* e, uint32_t n, float minimum, float range,
             float x) noexcept;

// n frames of walk(offset, frames) with a pending release (countdown in frames) applied by
// release() where it falls; a countdown beyond the block is carried to the next one.
template <class Walk, class Release>
void walk_to_release(bool& pending, int32_t& countdown, uint32_t n, Walk&& walk, Release&& release) {
    uint32_t done = 0;
    while (done < n) {
        const uint32_t rest = n - done;
        uint32_t span = rest;
        bool release_after = false;
        if (pending) {
            if (uint32_t(countdown) > rest) {
                countdown -= int32_t(rest);
            } else {
                span = uint32_t(countdown);
                pending = false;
                release_after = true;
            }
        }
        walk(done, span);
        done += span;
        if (release_after) release();
    }
}

// n frames of walk(offset, frames) split at the block's note events, each given to
// apply(event) after the frames before it.
template <class Walk, class Apply>
void walk_to_events(const dsp::sampler::note_event_list& events, uint32_t n, Walk&& walk, Apply&& apply) {
    uint32_t done = 0;
    for (const midi::midi_message& event : events) {
        const uint32_t at = uint32_t(std::clamp<int64_t>(event.offset, done, n));
        walk(done, at - done);
        done = at;
        apply(event);
    }
    walk(done, n - done);
}

} // namespace dsp::modifier
