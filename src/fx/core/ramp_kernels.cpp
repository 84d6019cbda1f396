#include "fx/core/ramp_kernels.h"

#include <cmath>
#include <cstring>

namespace dsp::modifier {

namespace {

struct unipolar {
    float offset, depth;
    float operator()(float v) const noexcept { return offset + depth * v; }
};

struct bipolar {
    float offset, depth;
    float operator()(float v) const noexcept {
        const float half = depth * 0.5f;
        return offset + half + half * v;
    }
};

// Four lanes of floats; GCC and clang turn the arithmetic into SSE instructions.
using float4 = float __attribute__((vector_size(16)));

inline float4 load4(const float* p) noexcept {
    float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store4(float* p, float4 v) noexcept { std::memcpy(p, &v, sizeof v); }

// One segment of k values from start to end inclusive, combined into out by op, four at a
// time: a linear ramp, or for the exp kernels a constant ratio per frame between first =
// e^m_start and last = e^m_end (each end is computed once and starts the next segment). The
// last value is the end value itself, never an accumulation.
template <bool Exp, class Op>
void segment(float* out, uint32_t k, float m_start, float m_end, float first, float last, Op op) noexcept {
    const float start = Exp ? first : m_start;
    const float end = Exp ? last : m_end;
    if (k == 1) {
        out[0] = op(out[0], start);
        return;
    }
    const uint32_t body = k - 1;
    if constexpr (Exp) {
        // (last / first)^(1 / (k - 1)), taken from the exponents so a start that underflows
        // to 0 cannot turn the ratio into infinity.
        const float r = std::exp((m_end - m_start) / float(body));
        const float r4 = r * r * r * r;
        const float4 advance = {r4, r4, r4, r4};
        float4 value = {first, first * r, first * r * r, first * r * r * r};
        uint32_t j = 0;
        for (; j + 4 <= body; j += 4) {
            store4(out + j, op(load4(out + j), value));
            value *= advance;
        }
        for (int lane = 0; j < body; ++j, ++lane) out[j] = op(out[j], value[lane]);
    } else {
        // From the index, so the error does not grow along the ramp; the compiler runs this
        // loop four wide by itself.
        const float step = (m_end - m_start) / float(body);
        for (uint32_t j = 0; j < body; ++j) out[j] = op(out[j], m_start + float(j) * step);
    }
    out[body] = op(out[body], end);
}

template <bool Exp, class Map, class Op>
void run(float* y, const float* e, uint32_t n, Map map, Op op) noexcept {
    if (n == 0) return;
    float m_start = map(e[0]);
    float first = Exp ? std::exp(m_start) : 0.0f;
    for (uint32_t s = 0; s < n; s += ramp_segment) {
        const uint32_t k = n - s < ramp_segment ? n - s : ramp_segment;
        const float m_end = map(e[s + k - 1]);
        const float last = Exp ? std::exp(m_end) : 0.0f;
        segment<Exp>(y + s, k, m_start, m_end, first, last, op);
        m_start = m_end;
        first = last;
    }
}

// Each operation works on single values and on groups of four alike.
struct multiply_op {
    template <class T>
    T operator()(T y, T v) const noexcept { return y * v; }
};
struct add_op {
    template <class T>
    T operator()(T y, T v) const noexcept { return y + v; }
};
struct replace_op {
    float g;
    template <class T>
    T operator()(T, T v) const noexcept { return v * g; }
};
struct replace_add_op {
    float g;
    template <class T>
    T operator()(T, T v) const noexcept { return v + g; }
};

} // namespace

void ramp_multiply(float* y, const float* e, uint32_t n, float o, float d) {
    run<false>(y, e, n, unipolar{o, d}, multiply_op{});
}
void ramp_replace(float* y, const float* e, uint32_t n, float o, float d, float g) {
    run<false>(y, e, n, unipolar{o, d}, replace_op{g});
}
void ramp_add(float* y, const float* e, uint32_t n, float o, float d) { run<false>(y, e, n, unipolar{o, d}, add_op{}); }
void ramp_replace_add(float* y, const float* e, uint32_t n, float o, float d, float g) {
    run<false>(y, e, n, unipolar{o, d}, replace_add_op{g});
}
void ramp_multiply_exp(float* y, const float* e, uint32_t n, float o, float d) {
    run<true>(y, e, n, unipolar{o, d}, multiply_op{});
}
void ramp_replace_exp(float* y, const float* e, uint32_t n, float o, float d, float g) {
    run<true>(y, e, n, unipolar{o, d}, replace_op{g});
}

void ramp_multiply_bipolar(float* y, const float* e, uint32_t n, float o, float d) {
    run<false>(y, e, n, bipolar{o, d}, multiply_op{});
}
void ramp_replace_bipolar(float* y, const float* e, uint32_t n, float o, float d, float g) {
    run<false>(y, e, n, bipolar{o, d}, replace_op{g});
}
void ramp_add_bipolar(float* y, const float* e, uint32_t n, float o, float d) {
    run<false>(y, e, n, bipolar{o, d}, add_op{});
}
void ramp_replace_add_bipolar(float* y, const float* e, uint32_t n, float o, float d, float g) {
    run<false>(y, e, n, bipolar{o, d}, replace_add_op{g});
}
void ramp_multiply_exp_bipolar(float* y, const float* e, uint32_t n, float o, float d) {
    run<true>(y, e, n, bipolar{o, d}, multiply_op{});
}
void ramp_replace_exp_bipolar(float* y, const float* e, uint32_t n, float o, float d, float g) {
    run<true>(y, e, n, bipolar{o, d}, replace_op{g});
}

} // namespace dsp::modifier
