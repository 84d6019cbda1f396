#pragma once
// The per-block control curves of an effect: a smoothed value (its ramp's segment) plus the
// modulation of its parameter, mapped to the coefficient the sample loop reads. The curve
// lives in a channel of the effect-curves set of the render scratch; a coefficient that does
// not move over the block is written once and read with step 0, so it costs the sample loop
// nothing.
#include <array>
#include <cstdint>

#include "fx/core/modulation_list.h"
#include "fx/core/render_buffers.h"
#include "fx/core/value_ramp.h"

namespace dsp::sampler {

// Values read through a pointer that moves by step (0 or 1) per frame.
struct block_curve {
    const float* values;
    uint32_t step;
    float at(uint32_t i) const noexcept { return values[i * step]; }
};

// The modulation of one parameter folded onto a segment and mapped to K coefficients.
// modulation is the curve channel the modifiers write (it may be out[0]); map(control) gives
// the K coefficients of a control value.
// A modulation that is not a number counts as none.
//  - A per-sample modulation curve: out[k][i] = map(modulation[i] + segment at i)[k], step 1.
//  - Otherwise c0 = map(start + m), c1 = map(end + m), m the constant modulation: when they
//    differ the curves run linearly from c0 towards c1 (step 1), when equal out[k][0] = c0 and
//    step 0.
// Returns the step.
template <std::size_t K, class Map>
uint32_t modulated_curves(dsp::modifier::value_modifier_list& modifiers, float* modulation,
                          const std::array<float*, K>& out, value_ramp::segment seg, uint32_t n,
                          render_buffers& ctx, Map map) {
    float m = 0.0f;
    if (dsp::modifier::modulate_adding(modifiers, modulation, m, n, ctx)) {
        const float step = seg.step(n);
        for (uint32_t i = 0; i < n; ++i) {
            const float mod = modulation[i];
            const std::array<float, K> c = map((mod == mod ? mod : 0.0f) + (seg.start + float(i) * step));
            for (std::size_t k = 0; k < K; ++k) out[k][i] = c[k];
        }
        return 1;
    }
    if (m != m) m = 0.0f;
    const std::array<float, K> c0 = map(seg.start + m);
    const std::array<float, K> c1 = map(seg.end + m);
    if (c0 == c1) {
        for (std::size_t k = 0; k < K; ++k) out[k][0] = c0[k];
        return 0;
    }
    for (std::size_t k = 0; k < K; ++k) {
        const float step = (c1[k] - c0[k]) / float(n);
        for (uint32_t i = 0; i < n; ++i) out[k][i] = c0[k] + float(i) * step;
    }
    return 1;
}

// The one-coefficient case, written into the modulation channel itself.
template <class Map>
block_curve modulated_curve(dsp::modifier::value_modifier_list& modifiers, float* channel, value_ramp::segment seg,
                            uint32_t n, render_buffers& ctx, Map map) {
    const uint32_t step = modulated_curves<1>(modifiers, channel, std::array<float*, 1>{channel}, seg, n, ctx,
                                              [&map](float v) { return std::array<float, 1>{map(v)}; });
    return {channel, step};
}

} // namespace dsp::sampler
