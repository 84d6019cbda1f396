#include "engine/mixer/mixer_kernels.h"

#include <algorithm>
#include <cmath>

#include "audio/tools/block_operations.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace dsp::mixer {

namespace {

#if defined(__x86_64__)
// The ramp's gain at every frame is a + k * 0, which is a itself except that -0 becomes +0:
// gain comes here already added to 0.
__attribute__((target("avx"))) float store_limited_avx(float* dst, const float* src, uint64_t n, float gain,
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
#endif

} // namespace

float store_limited(float* dst, const float* src, uint64_t n, float gain, float limit, float peak) noexcept {
#if defined(__x86_64__)
    if (has_avx() && std::isfinite(gain)) return store_limited_avx(dst, src, n, gain + 0.0f, limit, peak);
#endif
    return Audio::tools::store_limited_ramp(dst, src, n, gain, gain, limit, peak);
}

} // namespace dsp::mixer
