#pragma once
// The resonant filter shared by the voice filter and the filter effects: a state-variable
// filter run four times per sample on the held input (so its coefficient stays stable up to
// high cutoffs), one to six cascaded two-pole stages, and a mix of the low-pass, band-pass and
// high-pass taps of every stage.
//
// The block kernel takes the four sub-steps of a sample as one step. With the input x held
// they are linear in v = (low - x, band): a sub-step maps v to A v, so the state after the
// sample is the state plus (A^4 - I) v, and every tap is a row times v (the low tap plus x).
// That is the response of the sub-steps written out, to rounding, at every cutoff and
// resonance, and the step's single-precision numbers keep the exact zero of the band and high
// taps at DC (and the low tap's unity). Two channels run side by side in one SSE register (low
// and band of each). Coefficients are read through curves: constant ones give one step for the
// block, moving ones a step for every sample, as the sub-steps would have followed them. The
// cascade is unrolled per stage count.
#include <xmmintrin.h>

#include <cstdint>
#include <type_traits>

#include "fx/core/effect_curves.h"

namespace dsp::oversampled_svf {

inline constexpr float min_coefficient = 0.003f;
inline constexpr float max_coefficient = 0.95f;
// State values below this are set to 0 at the end of each block (denormals cost dearly).
inline constexpr float flush_threshold = 1e-9f;
inline constexpr int oversampling = 4;
inline constexpr int max_stages = 6;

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
// frequency_coefficient of each of n control values, in place.
void frequency_coefficients(float* values, uint32_t n, double oversampled_rate) noexcept;
// Resonance control 0..1 (the nearest end outside) to damping 1.5..0.1.
float damping(float r) noexcept;

// Not-a-number and infinite input reads as silence, so it cannot poison the state.
inline float finite_or_zero(float x) noexcept { return x - x == 0.0f ? x : 0.0f; }

// One sample through `stages` stages with the four sub-steps written plainly; the reference
// for the block kernel and for tests.
float process_sample(float x, float f, float q, const weights& w, stage* state, int stages) noexcept;

// End of block: values below the threshold, and any that are not finite, become 0.
void flush(stage* state, int count) noexcept;

// ---- one step per sample ----

// The four sub-steps of a sample as one step, over v = (low - x, band) before the sample: the
// state moves by F v (F = A^4 - I, A the sub-step), and the high tap of the fourth sub-step is
// h . v. The low tap is x + v0 + (F v)0, the band tap v1 + (F v)1.
template <class T>
struct one_step {
    T f00, f01, f10, f11;
    T h0, h1;
};

// Built from differences to the identity (E = A - I, P = A^2 - I), which stay small where A is
// near I (low cutoffs), so single precision keeps them to their own rounding.
template <class T>
[[gnu::always_inline]] inline one_step<T> one_step_of(T f, T q) noexcept {
    // One sub-step on v: h = -v0 - q v1; v1 += f h; v0 += f v1.
    const T e00 = -f * f, e01 = f * (T(1) - f * q), e10 = -f, e11 = -f * q;
    // P = 2E + E^2
    const T p00 = T(2) * e00 + (e00 * e00 + e01 * e10);
    const T p01 = T(2) * e01 + (e00 * e01 + e01 * e11);
    const T p10 = T(2) * e10 + (e10 * e00 + e11 * e10);
    const T p11 = T(2) * e11 + (e10 * e01 + e11 * e11);
    // A^3 - I = E + P + E P, needed only as [1 q] (A^3 - I) for the high tap.
    const T r0 = e00 + p00 + (e00 * p00 + e01 * p10);
    const T r1 = e01 + p01 + (e00 * p01 + e01 * p11);
    const T r2 = e10 + p10 + (e10 * p00 + e11 * p10);
    const T r3 = e11 + p11 + (e10 * p01 + e11 * p11);
    // A^4 - I = 2P + P^2; h = x - low - q band after the third sub-step: -[1 q] A^3 v.
    return {T(2) * p00 + (p00 * p00 + p01 * p10),
            T(2) * p01 + (p00 * p01 + p01 * p11),
            T(2) * p10 + (p10 * p00 + p11 * p10),
            T(2) * p11 + (p10 * p01 + p11 * p11),
            -(T(1) + (r0 + q * r2)),
            -(q + (r1 + q * r3))};
}

// The output of one stage as c . state + d x: the tap rows of the weights, with d = w.low - c0
// formed so that the band and high taps' d is exactly -c0.
template <class T>
struct output_row {
    T c0, c1, d;
};

template <class T>
[[gnu::always_inline]] inline output_row<T> output_of(const one_step<T>& k, T low, T band, T high) noexcept {
    const T v0 = low * k.f00 + band * k.f10 + high * k.h0;
    return {low + v0, low * k.f01 + band * (T(1) + k.f11) + high * k.h1, -v0};
}

// The single-precision numbers one stage runs with: state' = state + F state + g x with
// g = -(f00, f10), output c . state + d x.
struct step_numbers {
    float f00, f01, f10, f11;
    float c0, c1, d;
};

template <class T>
step_numbers numbers_of(const one_step<T>& k, const output_row<T>& o) noexcept {
    return {float(k.f00), float(k.f01), float(k.f10), float(k.f11), float(o.c0), float(o.c1), float(o.d)};
}

namespace detail {

// One step for a pair of channels, the lanes holding low and band of the first channel, then
// of the second: state' = state + diagonal * state + cross * swapped(state) + input * x, the
// output row * state summed over each channel's two lanes, plus direct * x.
struct lanes {
    __m128 diagonal, cross, input, output, direct;
};

inline __m128 pairs(float a, float b) noexcept { return _mm_setr_ps(a, b, a, b); }

inline lanes lanes_of(const step_numbers& k) noexcept {
    return {pairs(k.f00, k.f11), pairs(k.f01, k.f10), pairs(-k.f00, -k.f10), pairs(k.c0, k.c1), _mm_set1_ps(k.d)};
}

// Four samples' worth of one value, for working out four steps at once.
struct vec4 {
    __m128 v;
    vec4(float x) noexcept : v(_mm_set1_ps(x)) {}
    explicit vec4(__m128 x) noexcept : v(x) {}
};
inline vec4 operator+(vec4 a, vec4 b) noexcept { return vec4(_mm_add_ps(a.v, b.v)); }
inline vec4 operator-(vec4 a, vec4 b) noexcept { return vec4(_mm_sub_ps(a.v, b.v)); }
inline vec4 operator*(vec4 a, vec4 b) noexcept { return vec4(_mm_mul_ps(a.v, b.v)); }
inline vec4 operator-(vec4 a) noexcept { return vec4(_mm_xor_ps(a.v, _mm_set1_ps(-0.0f))); }

// Lanes of (a[j], b[j]) for the four samples j of a and b.
inline void spread_pairs(__m128 a, __m128 b, __m128 (&to)[4]) noexcept {
    const __m128 low = _mm_unpacklo_ps(a, b), high = _mm_unpackhi_ps(a, b);
    to[0] = _mm_movelh_ps(low, low);
    to[1] = _mm_movehl_ps(low, low);
    to[2] = _mm_movelh_ps(high, high);
    to[3] = _mm_movehl_ps(high, high);
}

// The kernel asks its coefficients for runs of up to `run` frames: prepare(from, count), then
// at(i) for every frame of the run.
inline constexpr uint32_t run = 32;

// Constant coefficients and weights: one set of lanes for the block, worked out in double
// precision.
struct fixed_lanes {
    lanes k;
    void prepare(uint32_t, uint32_t) noexcept {}
    lanes at(uint32_t) const noexcept { return k; }
};

// Constant coefficients under moving weights: the step is fixed, its output row follows the
// weights.
template <class Weights>
struct reweighted_lanes {
    lanes k;
    __m128 low, band, high;       // the rows of the three taps
    __m128 low_d, band_d, high_d; // and their direct parts
    Weights w;

    reweighted_lanes(const one_step<double>& s, const Weights& weights) noexcept
        : k(lanes_of(numbers_of(s, output_row<double>{}))), w(weights) {
        const output_row<double> l = output_of(s, 1.0, 0.0, 0.0), b = output_of(s, 0.0, 1.0, 0.0),
                                 h = output_of(s, 0.0, 0.0, 1.0);
        low = pairs(float(l.c0), float(l.c1));
        band = pairs(float(b.c0), float(b.c1));
        high = pairs(float(h.c0), float(h.c1));
        low_d = _mm_set1_ps(float(l.d));
        band_d = _mm_set1_ps(float(b.d));
        high_d = _mm_set1_ps(float(h.d));
    }
    void prepare(uint32_t, uint32_t) noexcept {}
    lanes at(uint32_t i) const noexcept {
        const weights v = w.at(i);
        const __m128 wl = _mm_set1_ps(v.low), wb = _mm_set1_ps(v.band), wh = _mm_set1_ps(v.high);
        lanes r = k;
        r.output = _mm_add_ps(_mm_add_ps(_mm_mul_ps(wl, low), _mm_mul_ps(wb, band)), _mm_mul_ps(wh, high));
        r.direct = _mm_add_ps(_mm_add_ps(_mm_mul_ps(wl, low_d), _mm_mul_ps(wb, band_d)), _mm_mul_ps(wh, high_d));
        return r;
    }
};

// Coefficients that move: a step for every sample from its own coefficients, in single
// precision, worked out four samples at a time for a run before the recursion reads them.
template <class Weights>
struct moving_lanes {
    sampler::block_curve f, q;
    Weights w;
    uint32_t first = 0;
    lanes steps[run];

    moving_lanes(sampler::block_curve fc, sampler::block_curve qc, const Weights& weights) noexcept
        : f(fc), q(qc), w(weights) {}

    // Four values of a curve from frame i; past the end of the run the last one repeats.
    static __m128 four(sampler::block_curve c, uint32_t i, uint32_t left) noexcept {
        if (c.step == 0) return _mm_set1_ps(*c.values);
        if (left >= 4) return _mm_loadu_ps(c.values + i);
        float v[4];
        for (uint32_t k = 0; k < 4; ++k) v[k] = c.values[i + (k < left ? k : left - 1)];
        return _mm_loadu_ps(v);
    }

    void prepare(uint32_t from, uint32_t count) noexcept {
        first = from;
        for (uint32_t j = 0; j < count; j += 4) {
            const uint32_t i = from + j, left = count - j;
            const one_step<vec4> s = one_step_of(vec4(four(f, i, left)), vec4(four(q, i, left)));
            float wl[4], wb[4], wh[4];
            for (uint32_t k = 0; k < 4; ++k) {
                const weights v = w.at(i + (k < left ? k : left - 1));
                wl[k] = v.low;
                wb[k] = v.band;
                wh[k] = v.high;
            }
            const output_row<vec4> o =
                output_of(s, vec4(_mm_loadu_ps(wl)), vec4(_mm_loadu_ps(wb)), vec4(_mm_loadu_ps(wh)));
            __m128 diagonal[4], cross[4], input[4], output[4];
            spread_pairs(s.f00.v, s.f11.v, diagonal);
            spread_pairs(s.f01.v, s.f10.v, cross);
            spread_pairs((-s.f00).v, (-s.f10).v, input);
            spread_pairs(o.c0.v, o.c1.v, output);
            const __m128 d = o.d.v;
            const __m128 direct[4] = {_mm_shuffle_ps(d, d, 0x00), _mm_shuffle_ps(d, d, 0x55),
                                      _mm_shuffle_ps(d, d, 0xaa), _mm_shuffle_ps(d, d, 0xff)};
            for (uint32_t k = 0; k < 4; ++k) steps[j + k] = {diagonal[k], cross[k], input[k], output[k], direct[k]};
        }
    }
    const lanes& at(uint32_t i) const noexcept { return steps[i - first]; }
};

template <int Stages, class Coefficients, class Out>
void run_pair(const float* in0, const float* in1, uint32_t n, Coefficients& coefficients, stage* state0,
              stage* state1, Out& out) noexcept {
    __m128 s[Stages];
    for (int k = 0; k < Stages; ++k) s[k] = _mm_setr_ps(state0[k].low, state0[k].band, state1[k].low, state1[k].band);
    const __m128 zero = _mm_setzero_ps();
    for (uint32_t from = 0; from < n; from += run) {
        const uint32_t end = n - from < run ? n : from + run;
        coefficients.prepare(from, end - from);
        for (uint32_t i = from; i < end; ++i) {
            __m128 x = _mm_setr_ps(in0[i], in0[i], in1[i], in1[i]);
            // finite_or_zero: x - x is 0 only for finite x.
            x = _mm_and_ps(x, _mm_cmpeq_ps(_mm_sub_ps(x, x), zero));
            const lanes c = coefficients.at(i);
            for (int k = 0; k < Stages; ++k) {
                const __m128 v = s[k];
                const __m128 swapped = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1));
                // Summed so that the state waits on three additions after its products.
                const __m128 held = _mm_add_ps(v, _mm_mul_ps(c.input, x));
                const __m128 taps = _mm_mul_ps(c.output, v);
                x = _mm_add_ps(_mm_add_ps(taps, _mm_shuffle_ps(taps, taps, _MM_SHUFFLE(2, 3, 0, 1))),
                               _mm_mul_ps(c.direct, x));
                s[k] = _mm_add_ps(_mm_add_ps(held, _mm_mul_ps(c.diagonal, v)), _mm_mul_ps(c.cross, swapped));
            }
            out(i, _mm_cvtss_f32(x), _mm_cvtss_f32(_mm_movehl_ps(x, x)));
        }
    }
    for (int k = 0; k < Stages; ++k) {
        alignas(16) float v[4];
        _mm_store_ps(v, s[k]);
        state0[k] = {v[0], v[1]};
        state1[k] = {v[2], v[3]};
    }
}

template <class Coefficients, class Out>
void run_stages(const float* in0, const float* in1, uint32_t n, Coefficients&& c, stage* state0, stage* state1,
                int stages, Out& out) noexcept {
    switch (stages) {
    case 1: run_pair<1>(in0, in1, n, c, state0, state1, out); break;
    case 2: run_pair<2>(in0, in1, n, c, state0, state1, out); break;
    case 3: run_pair<3>(in0, in1, n, c, state0, state1, out); break;
    case 4: run_pair<4>(in0, in1, n, c, state0, state1, out); break;
    case 5: run_pair<5>(in0, in1, n, c, state0, state1, out); break;
    case 6: run_pair<6>(in0, in1, n, c, state0, state1, out); break;
    default: break;
    }
}

} // namespace detail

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

// n frames of two channels side by side through `stages` (1..6) stages, each channel on its own
// state, with the same coefficients and weights; out(i, y0, y1) takes each frame's outputs (it
// may write in0[i] and in1[i], which are read first). The caller flushes the states after the
// block.
template <class Weights, class Out>
void process_pair(const float* in0, const float* in1, uint32_t n, sampler::block_curve f, sampler::block_curve q,
                  const Weights& w, stage* state0, stage* state1, int stages, Out&& out) noexcept {
    if (f.step == 0 && q.step == 0) {
        const one_step<double> k = one_step_of(double(*f.values), double(*q.values));
        if constexpr (std::is_same_v<Weights, constant_weights>) {
            const output_row<double> o = output_of(k, double(w.w.low), double(w.w.band), double(w.w.high));
            detail::run_stages(in0, in1, n, detail::fixed_lanes{detail::lanes_of(numbers_of(k, o))}, state0, state1,
                               stages, out);
        } else {
            detail::run_stages(in0, in1, n, detail::reweighted_lanes<Weights>(k, w), state0, state1, stages, out);
        }
    } else {
        detail::run_stages(in0, in1, n, detail::moving_lanes<Weights>(f, q, w), state0, state1, stages, out);
    }
}

// One channel: n frames of in through `stages` (1..6) stages; out(i, y) takes each output
// sample (it may write in[i], which is read first). The caller flushes the state after the
// block.
template <class Weights, class Out>
void process_block(const float* in, uint32_t n, sampler::block_curve f, sampler::block_curve q, const Weights& w,
                   stage* state, int stages, Out&& out) noexcept {
    stage unused[max_stages] = {};
    process_pair(in, in, n, f, q, w, state, unused, stages, [&out](uint32_t i, float y, float) { out(i, y); });
}

} // namespace dsp::oversampled_svf
