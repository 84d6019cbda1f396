#include "fx/filters/oversampled_svf.h"

#include <emmintrin.h>

#include <cmath>
#include <numbers>

namespace dsp::oversampled_svf {

namespace {
// (|x| + 1 - |x - 1|) / 2: x inside 0..1, the nearest end outside; not-a-number reads as 0.
float clamp_unit(float x) noexcept {
    const float c = (std::fabs(x) + 1.0f - std::fabs(x - 1.0f)) * 0.5f;
    return c == c ? c : 0.0f;
}

float limit(double f) noexcept {
    const float c = float(f);
    if (c > max_coefficient) return max_coefficient;
    if (!(c >= min_coefficient)) return min_coefficient;
    return c;
}
} // namespace

weights weights_of_mode(int32_t mode) noexcept {
    switch (mode) {
    case 0: return {1.0f, 0.0f, 0.0f};
    case 1: return {0.0f, 0.0f, 1.0f};
    case 2: return {0.0f, 1.0f, 0.0f};
    default: return {0.0f, 0.0f, 0.0f};
    }
}

float cutoff_of_control(float x) noexcept {
    const double c = clamp_unit(x);
    return 19900.0f * float(c * c * c * c) + 100.0f;
}

namespace {
// sin x by its series up to x^17: within a unit in the last place of double precision for
// 0 <= x <= 0.5, so the coefficient rounds to the same single-precision value as with std::sin,
// at a fraction of its cost (voices with a moving cutoff ask for one every sample).
double small_sin(double x) noexcept {
    const double x2 = x * x;
    double p = 1.0 / 355687428096000.0;
    p = p * x2 - 1.0 / 1307674368000.0;
    p = p * x2 + 1.0 / 6227020800.0;
    p = p * x2 - 1.0 / 39916800.0;
    p = p * x2 + 1.0 / 362880.0;
    p = p * x2 - 1.0 / 5040.0;
    p = p * x2 + 1.0 / 120.0;
    p = p * x2 - 1.0 / 6.0;
    p = p * x2 + 1.0;
    return x * p;
}
} // namespace

float coefficient_of_cutoff(double hz, double oversampled_rate) noexcept {
    const double x = std::numbers::pi * hz / oversampled_rate;
    // From 0.5 up to pi - 0.5, 2 sin x is above the upper limit whichever way it is found.
    return limit(2.0 * (x >= 0.0 && x <= 0.5 ? small_sin(x) : std::sin(x)));
}

float frequency_coefficient(float x, double oversampled_rate) noexcept {
    return coefficient_of_cutoff(cutoff_of_control(x), oversampled_rate);
}

namespace {
// small_sin of two values, with the same operations in the same order.
__m128d small_sin(__m128d x) noexcept {
    const __m128d x2 = _mm_mul_pd(x, x);
    __m128d p = _mm_set1_pd(1.0 / 355687428096000.0);
    p = _mm_sub_pd(_mm_mul_pd(p, x2), _mm_set1_pd(1.0 / 1307674368000.0));
    p = _mm_add_pd(_mm_mul_pd(p, x2), _mm_set1_pd(1.0 / 6227020800.0));
    p = _mm_sub_pd(_mm_mul_pd(p, x2), _mm_set1_pd(1.0 / 39916800.0));
    p = _mm_add_pd(_mm_mul_pd(p, x2), _mm_set1_pd(1.0 / 362880.0));
    p = _mm_sub_pd(_mm_mul_pd(p, x2), _mm_set1_pd(1.0 / 5040.0));
    p = _mm_add_pd(_mm_mul_pd(p, x2), _mm_set1_pd(1.0 / 120.0));
    p = _mm_sub_pd(_mm_mul_pd(p, x2), _mm_set1_pd(1.0 / 6.0));
    p = _mm_add_pd(_mm_mul_pd(p, x2), _mm_set1_pd(1.0));
    return _mm_mul_pd(x, p);
}

// pi fc / oversampled rate of the two lower cutoffs, in double precision; the lanes outside
// 0..0.5 (or not a number) are marked in outside.
__m128d argument(__m128 cutoff, double oversampled_rate, int& outside) noexcept {
    const __m128d hz = _mm_cvtps_pd(cutoff);
    const __m128d x = _mm_div_pd(_mm_mul_pd(_mm_set1_pd(std::numbers::pi), hz), _mm_set1_pd(oversampled_rate));
    const __m128d inside = _mm_and_pd(_mm_cmpge_pd(x, _mm_setzero_pd()), _mm_cmple_pd(x, _mm_set1_pd(0.5)));
    outside = ~_mm_movemask_pd(inside) & 3;
    return x;
}
} // namespace

void frequency_coefficients(float* values, uint32_t n, double oversampled_rate) noexcept {
    const __m128 one = _mm_set1_ps(1.0f), magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 x = _mm_loadu_ps(values + i);
        // clamp_unit, not-a-number to 0
        __m128 c = _mm_mul_ps(_mm_sub_ps(_mm_add_ps(_mm_and_ps(x, magnitude), one), _mm_and_ps(_mm_sub_ps(x, one), magnitude)),
                              _mm_set1_ps(0.5f));
        c = _mm_and_ps(c, _mm_cmpeq_ps(c, c));
        // cutoff_of_control: the fourth power in double precision, rounded, then in single.
        const __m128d c0 = _mm_cvtps_pd(c), c1 = _mm_cvtps_pd(_mm_movehl_ps(c, c));
        const __m128d p0 = _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(c0, c0), c0), c0);
        const __m128d p1 = _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(c1, c1), c1), c1);
        const __m128 p = _mm_movelh_ps(_mm_cvtpd_ps(p0), _mm_cvtpd_ps(p1));
        const __m128 hz = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(19900.0f), p), _mm_set1_ps(100.0f));
        // coefficient_of_cutoff
        int outside0 = 0, outside1 = 0;
        const __m128d a0 = argument(hz, oversampled_rate, outside0);
        const __m128d a1 = argument(_mm_movehl_ps(hz, hz), oversampled_rate, outside1);
        const __m128d two = _mm_set1_pd(2.0);
        __m128 f = _mm_movelh_ps(_mm_cvtpd_ps(_mm_mul_pd(two, small_sin(a0))), _mm_cvtpd_ps(_mm_mul_pd(two, small_sin(a1))));
        f = _mm_max_ps(_mm_min_ps(f, _mm_set1_ps(max_coefficient)), _mm_set1_ps(min_coefficient));
        alignas(16) float x_of[4];
        _mm_store_ps(x_of, x);
        _mm_storeu_ps(values + i, f);
        // Arguments past 0.5 (high cutoffs at low rates) take the scalar way.
        const int outside = outside0 | outside1 << 2;
        for (int k = 0; k < 4 && outside != 0; ++k)
            if (outside & 1 << k) values[i + uint32_t(k)] = frequency_coefficient(x_of[k], oversampled_rate);
    }
    for (; i < n; ++i) values[i] = frequency_coefficient(values[i], oversampled_rate);
}

float damping(float r) noexcept {
    const float half = (std::fabs(r - 1.0f) - (std::fabs(r) + 1.0f)) * 0.5f;
    if (half != half) return 1.5f;
    return float(double(half) * 1.4 + 1.5);
}

float process_sample(float x, float f, float q, const weights& w, stage* state, int stages) noexcept {
    x = finite_or_zero(x);
    for (int s = 0; s < stages; ++s) {
        float& l = state[s].low;
        float& b = state[s].band;
        float h = 0.0f;
        for (int k = 0; k < oversampling; ++k) {
            h = x - l - q * b;
            b += f * h;
            l += f * b;
        }
        x = w.high * h + w.band * b + w.low * l;
    }
    return x;
}

void flush(stage* state, int count) noexcept {
    for (int s = 0; s < count; ++s) {
        // The negated test also catches not-a-number.
        if (!(std::fabs(state[s].low) >= flush_threshold) || std::isinf(state[s].low)) state[s].low = 0.0f;
        if (!(std::fabs(state[s].band) >= flush_threshold) || std::isinf(state[s].band)) state[s].band = 0.0f;
    }
}

} // namespace dsp::oversampled_svf
