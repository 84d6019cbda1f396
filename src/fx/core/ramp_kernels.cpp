#include "fx/core/ramp_kernels.h"

#include <cmath>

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

// The k values of one segment, from start to end inclusive: a linear ramp, or for the exp
// kernels a constant ratio per frame between e^start and e^end (start and end given as m).
template <bool Exp>
void segment(float* v, uint32_t k, float m_start, float m_end) noexcept {
    if constexpr (Exp) {
        const float first = std::exp(m_start);
        const float last = std::exp(m_end);
        if (k == 1) {
            v[0] = first;
            return;
        }
        // (last / first)^(1 / (k - 1)), taken from the exponents so a start that underflows
        // to 0 cannot turn the ratio into infinity.
        const float ratio = std::exp((m_end - m_start) / float(k - 1));
        const float ratio4 = ratio * ratio * ratio * ratio;
        float lane[4] = {first, first * ratio, first * ratio * ratio, first * ratio * ratio * ratio};
        uint32_t j = 0;
        for (; j + 4 <= k; j += 4)
            for (int l = 0; l < 4; ++l) {
                v[j + l] = lane[l];
                lane[l] *= ratio4;
            }
        for (int l = 0; j < k; ++j, ++l) v[j] = lane[l];
        v[k - 1] = last;
    } else {
        if (k == 1) {
            v[0] = m_start;
            return;
        }
        const float step = (m_end - m_start) / float(k - 1);
        for (uint32_t j = 0; j < k; ++j) v[j] = m_start + float(j) * step;
        v[k - 1] = m_end;
    }
}

template <bool Exp, class Map, class Op>
void run(float* y, const float* e, uint32_t n, Map map, Op op) noexcept {
    if (n == 0) return;
    float v[ramp_segment];
    float m_start = map(e[0]);
    for (uint32_t s = 0; s < n; s += ramp_segment) {
        const uint32_t k = n - s < ramp_segment ? n - s : ramp_segment;
        const float m_end = map(e[s + k - 1]);
        segment<Exp>(v, k, m_start, m_end);
        float* out = y + s;
        for (uint32_t j = 0; j < k; ++j) out[j] = op(out[j], v[j]);
        m_start = m_end;
    }
}

struct multiply_op {
    float operator()(float y, float v) const noexcept { return y * v; }
};
struct add_op {
    float operator()(float y, float v) const noexcept { return y + v; }
};
struct replace_op {
    float g;
    float operator()(float, float v) const noexcept { return v * g; }
};
struct replace_add_op {
    float g;
    float operator()(float, float v) const noexcept { return v + g; }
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
