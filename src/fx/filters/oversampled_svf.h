#pragma once
// The resonant filter shared by the voice filter and the filter effects: a state-variable
// filter run four times per sample on the held input (so its coefficient stays stable up to
// high cutoffs), one to six cascaded two-pole stages, and a mix of the low-pass, band-pass and
// high-pass taps of every stage.
//
// The block kernel keeps a channel's state in locals for the whole block; coefficients are
// read through curves (a constant one costs nothing per sample) and the cascade is unrolled per
// stage count.
#include <cstdint>

#include "fx/core/effect_curves.h"

namespace dsp::oversampled_svf {

inline constexpr float min_coefficient = 0.003f;
inline constexpr float max_coefficient = 0.95f;
// State values below this are set to 0 at the end of each block (denormals cost dearly).
inline constexpr float flush_threshold = 1e-9f;
inline constexpr int oversampling = 4;

// The low and band values of one stage of one channel.
struct stage {
    float low = 0.0f;
    float band = 0.0f;
};

// The weights of the three taps.
struct weights {
    float low;
    float band;
    float high;
    bool operator==(const weights&) const = default;
};

// Filter type index: mode = index mod 3 (0 low-pass, 1 high-pass, 2 band-pass), stages =
// index div 3 + 1.
weights weights_of_mode(int32_t mode) noexcept;
inline int32_t mode_of_type(int32_t index) noexcept { return index % 3; }
inline int32_t stages_of_type(int32_t index) noexcept { return index / 3 + 1; }

// The cutoff in Hz of a control value: 100 Hz at 0, 20000 Hz at 1, the nearest end outside.
float cutoff_of_control(float x) noexcept;
// f = 2 sin(pi fc / oversampled_rate), limited to 0.003 .. 0.95; oversampled_rate is four times
// the sample rate (the effects round it to single precision first, the voice filter's block
// constant does not).
float frequency_coefficient(float x, double oversampled_rate) noexcept;
// The coefficient of a cutoff in Hz, with the same limits.
float coefficient_of_cutoff(double hz, double oversampled_rate) noexcept;
// Resonance control 0..1 (the nearest end outside) to damping 1.5..0.1.
float damping(float r) noexcept;

// Not-a-number and infinite input reads as silence, so it cannot poison the state.
inline float finite_or_zero(float x) noexcept { return x - x == 0.0f ? x : 0.0f; }

// One sample through `stages` stages with the four sub-steps written plainly; the reference
// for the block kernel and for tests.
float process_sample(float x, float f, float q, const weights& w, stage* state, int stages) noexcept;

// End of block: values below the threshold, and any that are not finite, become 0.
void flush(stage* state, int count) noexcept;

// ---- block kernel ----

// Weights that stay put over the block.
struct constant_weights {
    weights w;
    weights at(uint32_t) const noexcept { return w; }
};

// Weights that move linearly from their start to their end value over the block.
struct ramped_weights {
    weights start;
    weights step;
    weights at(uint32_t i) const noexcept {
        const float t = float(i);
        return {start.low + t * step.low, start.band + t * step.band, start.high + t * step.high};
    }
};

namespace detail {

template <int Stages, class Weights, class Out>
void run(const float* in, uint32_t n, sampler::block_curve f, sampler::block_curve q, const Weights& w,
         stage* state, Out& out) noexcept {
    float low[Stages], band[Stages];
    for (int s = 0; s < Stages; ++s) {
        low[s] = state[s].low;
        band[s] = state[s].band;
    }
    const float* fp = f.values;
    const float* qp = q.values;
    for (uint32_t i = 0; i < n; ++i) {
        float x = finite_or_zero(in[i]);
        const float fv = *fp;
        const float qv = *qp;
        fp += f.step;
        qp += q.step;
        const weights wt = w.at(i);
        for (int s = 0; s < Stages; ++s) {
            float l = low[s], b = band[s], h = 0.0f;
            for (int k = 0; k < oversampling; ++k) { // unrolled by the compiler
                h = x - l - qv * b;
                b += fv * h;
                l += fv * b;
            }
            low[s] = l;
            band[s] = b;
            x = wt.high * h + wt.band * b + wt.low * l;
        }
        out(i, x);
    }
    for (int s = 0; s < Stages; ++s) {
        state[s].low = low[s];
        state[s].band = band[s];
    }
}

} // namespace detail

// n frames of in through `stages` (1..6) stages; out(i, y) takes each output sample (it may
// write in[i], which is read first). The caller flushes the state after the block.
template <class Weights, class Out>
void process_block(const float* in, uint32_t n, sampler::block_curve f, sampler::block_curve q, const Weights& w,
                   stage* state, int stages, Out&& out) noexcept {
    switch (stages) {
    case 1: detail::run<1>(in, n, f, q, w, state, out); break;
    case 2: detail::run<2>(in, n, f, q, w, state, out); break;
    case 3: detail::run<3>(in, n, f, q, w, state, out); break;
    case 4: detail::run<4>(in, n, f, q, w, state, out); break;
    case 5: detail::run<5>(in, n, f, q, w, state, out); break;
    case 6: detail::run<6>(in, n, f, q, w, state, out); break;
    default: break;
    }
}

} // namespace dsp::oversampled_svf
