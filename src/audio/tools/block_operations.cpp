#include "audio/tools/block_operations.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace Audio::tools {

namespace {

float ramp_step(uint64_t n, float a, float b) noexcept { return n == 0 ? 0.0f : (b - a) / float(n); }
// The gain of sample k, computed the same way by the plain and the aligned ramps.
inline float ramp_gain(float a, float step, uint64_t k) noexcept { return a + float(k) * step; }
ramp_result reached(uint64_t n, float a, float b, float step) noexcept { return {n == 0 ? a : b, step}; }

bool is_denormal(float x) noexcept {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return (bits & 0x7F800000u) == 0 && (bits & 0x007FFFFFu) != 0;
}

template <class Apply>
float exp_ramp(float* buf, uint64_t n, float a, float b, Apply apply) noexcept {
    if (!(a > 0.0f) || !(b > 0.0f)) {
        const float step = ramp_step(n, a, b);
        for (uint64_t k = 0; k < n; ++k) apply(buf[k], ramp_gain(a, step, k));
        return 1.0f;
    }
    if (n == 0) return 1.0f;
    const double r = std::pow(double(b) / double(a), 1.0 / double(n));
    double g = a;
    for (uint64_t k = 0; k < n; ++k, g *= r) apply(buf[k], float(g));
    return float(r);
}

} // namespace

void fill(float* buf, uint64_t n, float x) noexcept { std::fill(buf, buf + n, x); }

void add_constant(float* buf, uint64_t n, float x) noexcept {
    for (uint64_t k = 0; k < n; ++k) buf[k] += x;
}

void add(float* dst, const float* src, uint64_t n) noexcept {
    for (uint64_t k = 0; k < n; ++k) dst[k] += src[k];
}

void scale(float* buf, uint64_t n, float x) noexcept {
    for (uint64_t k = 0; k < n; ++k) buf[k] *= x;
}

ramp_result scale_ramp(float* buf, uint64_t n, float a, float b) noexcept {
    const float step = ramp_step(n, a, b);
    for (uint64_t k = 0; k < n; ++k) buf[k] *= ramp_gain(a, step, k);
    return reached(n, a, b, step);
}

void copy_scaled(float* dst, const float* src, uint64_t n, float x) noexcept {
    for (uint64_t k = 0; k < n; ++k) dst[k] = src[k] * x;
}

ramp_result copy_scaled_ramp(float* dst, const float* src, uint64_t n, float a, float b) noexcept {
    const float step = ramp_step(n, a, b);
    for (uint64_t k = 0; k < n; ++k) dst[k] = src[k] * ramp_gain(a, step, k);
    return reached(n, a, b, step);
}

void add_scaled(float* dst, const float* src, uint64_t n, float x) noexcept {
    for (uint64_t k = 0; k < n; ++k) dst[k] += src[k] * x;
}

ramp_result add_scaled_ramp(float* dst, const float* src, uint64_t n, float a, float b) noexcept {
    const float step = ramp_step(n, a, b);
    for (uint64_t k = 0; k < n; ++k) dst[k] += src[k] * ramp_gain(a, step, k);
    return reached(n, a, b, step);
}

void multiply_add(float* dst, const float* a, const float* b, uint64_t n) noexcept {
    for (uint64_t k = 0; k < n; ++k) dst[k] += a[k] * b[k];
}

void mix_pair_scaled(float* dst, const float* const* pair, uint64_t n, float x) noexcept {
    const float* left = pair[0];
    const float* right = pair[1];
    for (uint64_t k = 0; k < n; ++k) dst[k] = (left[k] + right[k]) * x;
}

float scale_exp_ramp(float* buf, uint64_t n, float a, float b) noexcept {
    return exp_ramp(buf, n, a, b, [](float& y, float g) { y *= g; });
}

float fill_exp_ramp(float* buf, uint64_t n, float a, float b) noexcept {
    return exp_ramp(buf, n, a, b, [](float& y, float g) { y = g; });
}

void flush_denormals(float* dst, const float* src, uint64_t n) noexcept {
    for (uint64_t k = 0; k < n; ++k) dst[k] = is_denormal(src[k]) ? 0.0f : src[k];
}

void add_denormal_guard(float* dst, const float* src, uint64_t n) noexcept {
    for (uint64_t k = 0; k < n; ++k) dst[k] = src[k] + 1e-20f;
}

float largest_magnitude(const float* buf, uint64_t n, float peak) noexcept {
    uint64_t k = 0;
#if defined(__SSE2__)
    // Two running maxima of four; maxps answers its second operand when the first is NaN,
    // which passes NaN over as std::max does.
    const __m128 sign = _mm_set1_ps(-0.0f);
    __m128 a = _mm_set1_ps(peak);
    __m128 b = a;
    for (; k + 8 <= n; k += 8) {
        a = _mm_max_ps(_mm_andnot_ps(sign, _mm_loadu_ps(buf + k)), a);
        b = _mm_max_ps(_mm_andnot_ps(sign, _mm_loadu_ps(buf + k + 4)), b);
    }
    float lanes[4];
    _mm_storeu_ps(lanes, _mm_max_ps(a, b));
    for (float x : lanes) peak = std::max(peak, x);
#endif
    for (; k < n; ++k) peak = std::max(peak, std::fabs(buf[k]));
    return peak;
}

float clip_and_peak(float* buf, uint64_t n, float peak, float limit) noexcept {
    peak = largest_magnitude(buf, n, peak);
    store_limited_ramp(buf, buf, n, 1.0f, 1.0f, limit);
    return peak;
}

namespace {

// held() of store_limited_ramp: NaN to 0, then clamped (an infinity to the limit).
inline float held(float x, float limit) noexcept { return x != x ? 0.0f : std::min(std::max(x, -limit), limit); }

template <bool Add>
float write_limited_ramp(float* dst, const float* src, uint64_t n, float a, float b, float limit, float peak) noexcept {
    const float step = ramp_step(n, a, b);
    uint64_t k = 0;
#if defined(__SSE2__)
    const __m128 hi = _mm_set1_ps(limit);
    const __m128 lo = _mm_set1_ps(-limit);
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 va = _mm_set1_ps(a);
    const __m128 vstep = _mm_set1_ps(step);
    __m128 top = _mm_set1_ps(peak);
    for (; k + 4 <= n; k += 4) {
        const __m128 index = _mm_set_ps(float(k + 3), float(k + 2), float(k + 1), float(k));
        __m128 x = _mm_mul_ps(_mm_loadu_ps(src + k), _mm_add_ps(va, _mm_mul_ps(index, vstep)));
        if constexpr (Add) x = _mm_add_ps(_mm_loadu_ps(dst + k), x);
        x = _mm_and_ps(x, _mm_cmpord_ps(x, x)); // NaN lanes to 0
        x = _mm_min_ps(_mm_max_ps(x, lo), hi);
        _mm_storeu_ps(dst + k, x);
        top = _mm_max_ps(top, _mm_andnot_ps(sign, x));
    }
    float lanes[4];
    _mm_storeu_ps(lanes, top);
    for (float x : lanes) peak = std::max(peak, x);
#endif
    for (; k < n; ++k) {
        float x = src[k] * ramp_gain(a, step, k);
        if constexpr (Add) x = dst[k] + x;
        x = held(x, limit);
        dst[k] = x;
        peak = std::max(peak, std::fabs(x));
    }
    return peak;
}

#if defined(__x86_64__)
// The ramp's gain at every frame is a + k * 0, which is a itself except that -0 becomes +0:
// gain comes here already added to 0.
__attribute__((target("avx"))) float store_limited_at_rest(float* dst, const float* src, uint64_t n, float gain,
                                                       float limit, float peak) noexcept {
    const __m256 g = _mm256_set1_ps(gain);
    const __m256 hi = _mm256_set1_ps(limit);
    const __m256 lo = _mm256_set1_ps(-limit);
    const __m256 sign = _mm256_set1_ps(-0.0f);
    __m256 top = _mm256_set1_ps(peak);
    uint64_t k = 0;
    for (; k + 8 <= n; k += 8) {
        __m256 x = _mm256_mul_ps(_mm256_loadu_ps(src + k), g);
        x = _mm256_and_ps(x, _mm256_cmp_ps(x, x, _CMP_ORD_Q)); // NaN lanes to 0
        x = _mm256_min_ps(_mm256_max_ps(x, lo), hi);
        _mm256_storeu_ps(dst + k, x);
        top = _mm256_max_ps(top, _mm256_andnot_ps(sign, x));
    }
    float lanes[8];
    _mm256_storeu_ps(lanes, top);
    for (float x : lanes) peak = std::max(peak, x);
    for (; k < n; ++k) {
        const float x = src[k] * gain;
        const float held = x != x ? 0.0f : std::min(std::max(x, -limit), limit);
        dst[k] = held;
        peak = std::max(peak, std::fabs(held));
    }
    return peak;
}

bool has_avx() noexcept {
    static const bool yes = __builtin_cpu_supports("avx");
    return yes;
}

bool has_avx2() noexcept {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

// n at least 8: the last load ends at the last sample.
__attribute__((target("avx2"))) bool of_16_bit_origin_avx2(const float* x, uint64_t n) noexcept {
    const __m256 scale = _mm256_set1_ps(32768.0f);
    // What is left over the whole numbers, and the extremes, gathered over the range.
    __m256 rest = _mm256_setzero_ps();
    __m256 low = _mm256_setzero_ps(), high = _mm256_setzero_ps();
    for (uint64_t at = 0;; at += 8) {
        if (at > n - 8) at = n - 8;
        const __m256 t = _mm256_mul_ps(_mm256_loadu_ps(x + at), scale);
        rest = _mm256_or_ps(
            rest, _mm256_sub_ps(t, _mm256_round_ps(t, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC)));
        low = _mm256_min_ps(low, t);
        high = _mm256_max_ps(high, t);
        if (at == n - 8) break;
        // Samples of another origin show it at once: the rest of the range is not scanned.
        if (at == 0 && !_mm256_testz_si256(_mm256_castps_si256(rest), _mm256_castps_si256(rest)))
            return false;
    }
    // A sample that is not a number leaves one in the rest (min and max may drop it).
    const __m256 fine = _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(rest, _mm256_setzero_ps(), _CMP_EQ_OQ),
                                                    _mm256_cmp_ps(high, _mm256_set1_ps(0x1p21f), _CMP_LE_OQ)),
                                      _mm256_cmp_ps(low, _mm256_set1_ps(-0x1p21f), _CMP_GE_OQ));
    return _mm256_movemask_ps(fine) == 0xFF;
}
#endif

} // namespace

bool of_16_bit_origin(const float* buf, uint64_t n) noexcept {
#if defined(__x86_64__)
    if (n >= 8 && has_avx2()) return of_16_bit_origin_avx2(buf, n);
#endif
    for (uint64_t k = 0; k < n; ++k) {
        const float t = buf[k] * 32768.0f;
        if (!(std::fabs(t) <= 0x1p21f) || t != std::nearbyint(t)) return false;
    }
    return true;
}

float store_limited_ramp(float* dst, const float* src, uint64_t n, float a, float b, float limit, float peak) noexcept {
#if defined(__x86_64__)
    // A gain at rest (the outputs' usual case): eight frames at a time, the same bits.
    if (a == b && std::isfinite(a) && has_avx()) return store_limited_at_rest(dst, src, n, a + 0.0f, limit, peak);
#endif
    return write_limited_ramp<false>(dst, src, n, a, b, limit, peak);
}

float add_limited_ramp(float* dst, const float* src, uint64_t n, float a, float b, float limit, float peak) noexcept {
    return write_limited_ramp<true>(dst, src, n, a, b, limit, peak);
}

float amplitude_to_db(float x) noexcept { return 6.0f * std::log2(x); }

void clear_channels(float* const* bufs, uint64_t n, uint32_t channels) noexcept {
    for (uint32_t c = 0; c < channels; ++c) std::fill(bufs[c], bufs[c] + n, 0.0f);
}

void clear_channels_at(float* const* bufs, uint64_t offset, uint64_t n, uint32_t channels) noexcept {
    for (uint32_t c = 0; c < channels; ++c) std::fill(bufs[c] + offset, bufs[c] + offset + n, 0.0f);
}

void copy_channels(float* const* dst, const float* const* src, uint64_t n, uint32_t channels) noexcept {
    for (uint32_t c = 0; c < channels; ++c)
        if (n != 0) std::memmove(dst[c], src[c], n * sizeof(float));
}

void copy_reversed_channels(float* const* dst, const float* const* src, uint64_t n, uint32_t channels) noexcept {
    for (uint32_t c = 0; c < channels; ++c)
        for (uint64_t k = 0; k < n; ++k) dst[c][k] = src[c][n - 1 - k];
}

} // namespace Audio::tools
