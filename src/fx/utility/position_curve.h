#pragma once
// The modulatable positions of the panning effects: a ramp over a position 0..1 plus the
// modulation of its parameter becomes a place from -1 (left) to 1 (right) per frame, or one
// place for the whole block when nothing moves.
#include <cmath>
#include <cstdint>

#include "fx/core/effect_curves.h"

namespace dsp::sampler {

// f(v) = |v| - |v - 1|: 2v - 1 clamped to -1..1.
inline float place_of_position(float v) noexcept { return std::fabs(v) - std::fabs(v - 1.0f); }

// The place curve of a block in the given channel of the effect-curves set.
inline block_curve place_curve(dsp::modifier::value_modifier_list& modifiers, value_ramp& ramp, uint32_t channel,
                               uint32_t frames, render_buffers& ctx) {
    float* curve = ctx[render_buffers::effect_curves].get(channel);
    return modulated_curve(modifiers, curve, ramp.next_block(frames), frames, ctx, &place_of_position);
}

// The ramp position of a -100..100 place value: (value + 100) / 200, clamped.
inline float position_of_place(float value) noexcept { return values::clamp_control((value + 100.0f) * 0.005f); }

} // namespace dsp::sampler
