// The aligned block operations: four floats at a time through the compiler's vector types,
// which both g++ and clang lower to the target's vector registers.

#include "audio/tools/block_operations.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Audio::tools {

namespace {

typedef float v4 __attribute__((vector_size(16), aligned(16), may_alias));

inline v4 load(const float* p) noexcept { return *reinterpret_cast<const v4*>(p); }
inline void store(float* p, v4 x) noexcept { *reinterpret_cast<v4*>(p) = x; }
inline v4 splat(float x) noexcept { return v4{x, x, x, x}; }

// Runs op(k) for every group of four from frame 0 to simd_frames(n): four groups a pass while
// 16 frames remain, then single groups.
template <class Op>
inline void for_groups(uint64_t n, Op op) noexcept {
    const uint64_t m = simd_frames(n);
    uint64_t k = 0;
    for (; k + 16 <= m; k += 16) {
        op(k);
        op(k + 4);
        op(k + 8);
        op(k + 12);
    }
    for (; k < m; k += 4) op(k);
}

// The gains of the group at frame k: a + (k + j) step, as the plain ramps compute them.
struct vector_ramp {
    vector_ramp(uint64_t n, float a, float b) noexcept : a(a), step(n == 0 ? 0.0f : (b - a) / float(n)) {}

    v4 at(uint64_t k) const noexcept {
        const v4 index{float(k), float(k + 1), float(k + 2), float(k + 3)};
        return splat(a) + index * splat(step);
    }
    ramp_group after(uint64_t n) const noexcept {
        const v4 g = at(simd_frames(n));
        return {{g[0], g[1], g[2], g[3]}};
    }

    float a;
    float step;
};

} // namespace

void fill_simd(float* buf, uint64_t n, float x) noexcept {
    const v4 value = splat(x);
    for_groups(n, [&](uint64_t k) { store(buf + k, value); });
}

void clear_channels_simd(float* const* bufs, uint64_t n, uint32_t channels) noexcept {
    for (uint32_t c = 0; c < channels; ++c) fill_simd(bufs[c], n, 0.0f);
}

void copy_simd(float* dst, const float* src, uint64_t n) noexcept {
    for_groups(n, [&](uint64_t k) { store(dst + k, load(src + k)); });
}

void copy_channels_simd(float* const* dst, const float* const* src, uint64_t n, uint32_t channels) noexcept {
    for (uint32_t c = 0; c < channels; ++c) copy_simd(dst[c], src[c], n);
}

void add_simd(float* dst, const float* src, uint64_t n) noexcept {
    for_groups(n, [&](uint64_t k) { store(dst + k, load(dst + k) + load(src + k)); });
}

void add_constant_simd(float* buf, uint64_t n, float x) noexcept {
    const v4 value = splat(x);
    for_groups(n, [&](uint64_t k) { store(buf + k, load(buf + k) + value); });
}

void negate_simd(float* buf, uint64_t n) noexcept {
    for_groups(n, [&](uint64_t k) { store(buf + k, -load(buf + k)); });
}

void scale_simd(float* buf, uint64_t n, float x) noexcept {
    const v4 value = splat(x);
    for_groups(n, [&](uint64_t k) { store(buf + k, load(buf + k) * value); });
}

ramp_group scale_ramp_simd(float* buf, uint64_t n, float a, float b) noexcept {
    const vector_ramp ramp(n, a, b);
    for_groups(n, [&](uint64_t k) { store(buf + k, load(buf + k) * ramp.at(k)); });
    return ramp.after(n);
}

void copy_scaled_simd(float* dst, const float* src, uint64_t n, float x) noexcept {
    const v4 value = splat(x);
    for_groups(n, [&](uint64_t k) { store(dst + k, load(src + k) * value); });
}

ramp_group copy_scaled_ramp_simd(float* dst, const float* src, uint64_t n, float a, float b) noexcept {
    const vector_ramp ramp(n, a, b);
    for_groups(n, [&](uint64_t k) { store(dst + k, load(src + k) * ramp.at(k)); });
    return ramp.after(n);
}

void add_scaled_simd(float* dst, const float* src, uint64_t n, float x) noexcept {
    const v4 value = splat(x);
    for_groups(n, [&](uint64_t k) { store(dst + k, load(dst + k) + load(src + k) * value); });
}

ramp_group add_scaled_ramp_simd(float* dst, const float* src, uint64_t n, float a, float b) noexcept {
    const vector_ramp ramp(n, a, b);
    for_groups(n, [&](uint64_t k) { store(dst + k, load(dst + k) + load(src + k) * ramp.at(k)); });
    return ramp.after(n);
}

ramp_group fill_ramp_simd(float* buf, uint64_t n, float a, float b) noexcept {
    const vector_ramp ramp(n, a, b);
    for_groups(n, [&](uint64_t k) { store(buf + k, ramp.at(k)); });
    return ramp.after(n);
}

ramp_group add_ramp_simd(float* buf, uint64_t n, float a, float b) noexcept {
    const vector_ramp ramp(n, a, b);
    for_groups(n, [&](uint64_t k) { store(buf + k, load(buf + k) + ramp.at(k)); });
    return ramp.after(n);
}

void zero_non_finite_simd(float* buf, uint64_t n) noexcept {
    typedef int32_t i4 __attribute__((vector_size(16)));
    for_groups(n, [&](uint64_t k) {
        const v4 x = load(buf + k);
        // x - x is 0 for a finite x and NaN for NaN and the infinities, which compare unequal.
        const i4 finite = (x - x) == splat(0.0f);
        store(buf + k, reinterpret_cast<v4>(reinterpret_cast<i4>(x) & finite));
    });
}

namespace {

// dst[k] = src[k] x x (Copy) or dst[k] + src[k] x x over n rounded up to 4, as the aligned
// kernels do, with the same arithmetic (Unity: x is 1, whose product is the sample itself, bit
// for bit); with Peak, max(peak, |src[k]|) for k below n only, NaN passed over as
// largest_magnitude does, so that a mix meters its source in the same pass.
template <bool Copy, bool Unity, bool Peak>
float metered_sse(float* dst, const float* src, uint64_t n, float x, float peak) noexcept {
#if defined(__SSE2__)
    const __m128 g = _mm_set1_ps(x);
    const __m128 sign = _mm_set1_ps(-0.0f);
    __m128 a = _mm_set1_ps(peak);
    __m128 b = a;
    const auto put = [&](uint64_t k) {
        const __m128 s = _mm_load_ps(src + k);
        const __m128 y = Unity ? s : _mm_mul_ps(s, g);
        _mm_store_ps(dst + k, Copy ? y : _mm_add_ps(_mm_load_ps(dst + k), y));
        return _mm_andnot_ps(sign, s);
    };
    const uint64_t whole = n & ~uint64_t(3);
    uint64_t k = 0;
    for (; k + 8 <= whole; k += 8) {
        const __m128 p0 = put(k);
        const __m128 p1 = put(k + 4);
        if constexpr (Peak) {
            a = _mm_max_ps(p0, a);
            b = _mm_max_ps(p1, b);
        }
    }
    if (k < whole) {
        const __m128 p0 = put(k);
        if constexpr (Peak) a = _mm_max_ps(p0, a);
        k += 4;
    }
    if (k < n) {
        // The last group is written whole, into the padding; only its first n - k count.
        const __m128 p0 = put(k);
        if constexpr (Peak) {
            const __m128 live = _mm_cmplt_ps(_mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f), _mm_set1_ps(float(n - k)));
            b = _mm_max_ps(_mm_and_ps(p0, live), b);
        }
    }
    if constexpr (Peak) {
        float lanes[4];
        _mm_storeu_ps(lanes, _mm_max_ps(a, b));
        for (float lane : lanes) peak = std::max(peak, lane);
    }
    return peak;
#else
    const uint64_t m = simd_frames(n);
    for (uint64_t k = 0; k < m; ++k) {
        const float y = Unity ? src[k] : src[k] * x;
        dst[k] = Copy ? y : dst[k] + y;
        if (Peak && k < n) peak = std::max(peak, std::fabs(src[k]));
    }
    return peak;
#endif
}

// A copy's stores that miss the cache fetch their lines one after the other as they leave
// the store buffer; asking for every line of the block first fetches them side by side.
inline void fetch_for_copy(const float* dst, uint64_t n) noexcept {
    const auto* at = reinterpret_cast<const char*>(dst);
    const uint64_t bytes = simd_frames(n) * sizeof(float);
    for (uint64_t b = 0; b < bytes; b += 64) __builtin_prefetch(at + b, 1);
}

#if defined(__x86_64__)
// The same eight frames at a time: the mixer's busiest loops, on processors that have AVX.
template <bool Copy, bool Unity, bool Peak>
__attribute__((target("avx"))) float metered_avx(float* dst, const float* src, uint64_t n, float x,
                                                 float peak) noexcept {
    const __m256 g = _mm256_set1_ps(x);
    const __m256 sign = _mm256_set1_ps(-0.0f);
    if constexpr (Copy) fetch_for_copy(dst, n);
    // Two running maxima, so that the chain of max does not hold up the loads and stores.
    __m256 a = _mm256_set1_ps(peak);
    __m256 a2 = a;
    const uint64_t whole = n & ~uint64_t(3);
    uint64_t k = 0;
    for (; k + 16 <= whole; k += 16) {
        const __m256 s0 = _mm256_loadu_ps(src + k);
        const __m256 s1 = _mm256_loadu_ps(src + k + 8);
        const __m256 y0 = Unity ? s0 : _mm256_mul_ps(s0, g);
        const __m256 y1 = Unity ? s1 : _mm256_mul_ps(s1, g);
        _mm256_storeu_ps(dst + k, Copy ? y0 : _mm256_add_ps(_mm256_loadu_ps(dst + k), y0));
        _mm256_storeu_ps(dst + k + 8, Copy ? y1 : _mm256_add_ps(_mm256_loadu_ps(dst + k + 8), y1));
        if constexpr (Peak) {
            a = _mm256_max_ps(_mm256_andnot_ps(sign, s0), a);
            a2 = _mm256_max_ps(_mm256_andnot_ps(sign, s1), a2);
        }
    }
    if (k + 8 <= whole) {
        const __m256 s = _mm256_loadu_ps(src + k);
        const __m256 y = Unity ? s : _mm256_mul_ps(s, g);
        _mm256_storeu_ps(dst + k, Copy ? y : _mm256_add_ps(_mm256_loadu_ps(dst + k), y));
        if constexpr (Peak) a = _mm256_max_ps(_mm256_andnot_ps(sign, s), a);
        k += 8;
    }
    if constexpr (Peak) a = _mm256_max_ps(a2, a);
    __m128 b = _mm_max_ps(_mm256_castps256_ps128(a), _mm256_extractf128_ps(a, 1));
    const __m128 g4 = _mm_set1_ps(x);
    const __m128 sign4 = _mm_set1_ps(-0.0f);
    for (; k < n; k += 4) {
        const __m128 s = _mm_load_ps(src + k);
        const __m128 y = Unity ? s : _mm_mul_ps(s, g4);
        _mm_store_ps(dst + k, Copy ? y : _mm_add_ps(_mm_load_ps(dst + k), y));
        if constexpr (Peak) {
            const __m128 live = _mm_cmplt_ps(_mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f), _mm_set1_ps(float(n - k)));
            b = _mm_max_ps(_mm_and_ps(_mm_andnot_ps(sign4, s), live), b);
        }
    }
    if constexpr (Peak) {
        float lanes[4];
        _mm_storeu_ps(lanes, b);
        for (float lane : lanes) peak = std::max(peak, lane);
    }
    return peak;
}

// The pair's last frames, four at a time from k on (the buffers are the project's own, padded
// to whole groups; frames past n count in no peak), and the peaks folded from the wide loops'
// lanes b0 and b1.
template <bool Copy, bool Unity, bool Peak>
inline void pair_tail(float* const* dst, const float* const* src, uint64_t k, uint64_t n, float x, float* peaks,
                      __m128 b0, __m128 b1) noexcept {
    float* const d0 = dst[0];
    float* const d1 = dst[1];
    const float* const s0 = src[0];
    const float* const s1 = src[1];
    const __m128 g4 = _mm_set1_ps(x);
    const __m128 sign4 = _mm_set1_ps(-0.0f);
    for (; k < n; k += 4) {
        const __m128 l = _mm_load_ps(s0 + k);
        const __m128 r = _mm_load_ps(s1 + k);
        const __m128 yl = Unity ? l : _mm_mul_ps(l, g4);
        const __m128 yr = Unity ? r : _mm_mul_ps(r, g4);
        _mm_store_ps(d0 + k, Copy ? yl : _mm_add_ps(_mm_load_ps(d0 + k), yl));
        _mm_store_ps(d1 + k, Copy ? yr : _mm_add_ps(_mm_load_ps(d1 + k), yr));
        if constexpr (Peak) {
            const __m128 live = _mm_cmplt_ps(_mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f), _mm_set1_ps(float(n - k)));
            b0 = _mm_max_ps(_mm_and_ps(_mm_andnot_ps(sign4, l), live), b0);
            b1 = _mm_max_ps(_mm_and_ps(_mm_andnot_ps(sign4, r), live), b1);
        }
    }
    if constexpr (Peak) {
        float lanes[2][4];
        _mm_storeu_ps(lanes[0], b0);
        _mm_storeu_ps(lanes[1], b1);
        for (int32_t j = 0; j < 2; ++j)
            for (float lane : lanes[j]) peaks[j] = std::max(peaks[j], lane);
    }
}

// Both channels of a pair in one loop, eight frames of each a pass: two streams in flight and
// one maximum chain for each side. No fetch ahead of a copy here: on a processor that takes
// this path (AVX without AVX-512), asking for the lines first made the mixer's pass some 9 %
// slower.
template <bool Copy, bool Unity, bool Peak>
__attribute__((target("avx"))) void metered_pair_avx(float* const* dst, const float* const* src, uint64_t n,
                                                     float x, float* peaks) noexcept {
    const __m256 g = _mm256_set1_ps(x);
    const __m256 sign = _mm256_set1_ps(-0.0f);
    float* const d0 = dst[0];
    float* const d1 = dst[1];
    const float* const s0 = src[0];
    const float* const s1 = src[1];
    __m256 a0 = _mm256_set1_ps(Peak ? peaks[0] : 0.0f);
    __m256 a1 = _mm256_set1_ps(Peak ? peaks[1] : 0.0f);
    const uint64_t whole = n & ~uint64_t(3);
    uint64_t k = 0;
    for (; k + 8 <= whole; k += 8) {
        const __m256 l = _mm256_loadu_ps(s0 + k);
        const __m256 r = _mm256_loadu_ps(s1 + k);
        const __m256 yl = Unity ? l : _mm256_mul_ps(l, g);
        const __m256 yr = Unity ? r : _mm256_mul_ps(r, g);
        _mm256_storeu_ps(d0 + k, Copy ? yl : _mm256_add_ps(_mm256_loadu_ps(d0 + k), yl));
        _mm256_storeu_ps(d1 + k, Copy ? yr : _mm256_add_ps(_mm256_loadu_ps(d1 + k), yr));
        if constexpr (Peak) {
            a0 = _mm256_max_ps(_mm256_andnot_ps(sign, l), a0);
            a1 = _mm256_max_ps(_mm256_andnot_ps(sign, r), a1);
        }
    }
    pair_tail<Copy, Unity, Peak>(dst, src, k, n, x, peaks,
                                 _mm_max_ps(_mm256_castps256_ps128(a0), _mm256_extractf128_ps(a0, 1)),
                                 _mm_max_ps(_mm256_castps256_ps128(a1), _mm256_extractf128_ps(a1, 1)));
}

// The product as the narrower loops round it: without the barrier, g++ fuses it with the add
// into one multiply-add, which AVX-512 has and which rounds once instead of twice.
__attribute__((target("avx512f"), always_inline)) inline __m512 rounded(__m512 y) noexcept {
    asm("" : "+v"(y));
    return y;
}

// The pair at sixteen frames a pass, on processors that have AVX-512: half the loads and
// stores of the loop above, each a whole cache line of an array that starts on one.
template <bool Copy, bool Unity, bool Peak>
__attribute__((target("avx512f"))) void metered_pair_avx512(float* const* dst, const float* const* src, uint64_t n,
                                                           float x, float* peaks) noexcept {
    const __m512 g = _mm512_set1_ps(x);
    const __mmask16 all = 0xFFFF;
    float* const d0 = dst[0];
    float* const d1 = dst[1];
    const float* const s0 = src[0];
    const float* const s1 = src[1];
    if constexpr (Copy) {
        fetch_for_copy(d0, n);
        fetch_for_copy(d1, n);
    }
    __m512 a0 = _mm512_set1_ps(Peak ? peaks[0] : 0.0f);
    __m512 a1 = _mm512_set1_ps(Peak ? peaks[1] : 0.0f);
    const uint64_t whole = n & ~uint64_t(3);
    uint64_t k = 0;
    for (; k + 16 <= whole; k += 16) {
        const __m512 l = _mm512_loadu_ps(s0 + k);
        const __m512 r = _mm512_loadu_ps(s1 + k);
        const __m512 yl = Unity ? l : rounded(_mm512_mul_ps(l, g));
        const __m512 yr = Unity ? r : rounded(_mm512_mul_ps(r, g));
        _mm512_storeu_ps(d0 + k, Copy ? yl : _mm512_add_ps(_mm512_loadu_ps(d0 + k), yl));
        _mm512_storeu_ps(d1 + k, Copy ? yr : _mm512_add_ps(_mm512_loadu_ps(d1 + k), yr));
        if constexpr (Peak) {
            a0 = _mm512_mask_max_ps(a0, all, _mm512_abs_ps(l), a0);
            a1 = _mm512_mask_max_ps(a1, all, _mm512_abs_ps(r), a1);
        }
    }
    // Through memory: g++ 12 warns on the 512-bit extracts, whose unused part it leaves undefined.
    alignas(64) float wide[2][16];
    _mm512_store_ps(wide[0], a0);
    _mm512_store_ps(wide[1], a1);
    const auto fold = [](const float* w) {
        return _mm_max_ps(_mm_max_ps(_mm_load_ps(w), _mm_load_ps(w + 4)), _mm_max_ps(_mm_load_ps(w + 8), _mm_load_ps(w + 12)));
    };
    pair_tail<Copy, Unity, Peak>(dst, src, k, n, x, peaks, fold(wide[0]), fold(wide[1]));
}

// AVX-512 from the processors that run it at full clock on: the older ones (which lack
// VBMI2) slow the whole core down for a while after it, the voices' loops with it.
bool has_avx512() noexcept {
    static const bool yes = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vbmi2");
    return yes;
}

bool has_avx() noexcept {
    static const bool yes = __builtin_cpu_supports("avx");
    return yes;
}
#endif

// Runs form(unity, peaks) with the gain's and the peaks' cases as compile-time constants
// (std::true_type or std::false_type), so that each block takes one kernel for its cases.
template <class Form> auto by_form(float x, bool peaks, Form&& form) {
    using yes = std::true_type;
    using no = std::false_type;
    if (peaks) return x == 1.0f ? form(yes{}, yes{}) : form(no{}, yes{});
    return x == 1.0f ? form(yes{}, no{}) : form(no{}, no{});
}

template <bool Copy>
void metered(float* dst, const float* src, uint64_t n, float x, float* peak) noexcept {
    const float p = peak != nullptr ? *peak : 0.0f;
    const float r = by_form(x, peak != nullptr, [&](auto unity, auto peaks) {
#if defined(__x86_64__)
        if (has_avx())
            return metered_avx<Copy, decltype(unity)::value, decltype(peaks)::value>(dst, src, n, x, p);
#endif
        return metered_sse<Copy, decltype(unity)::value, decltype(peaks)::value>(dst, src, n, x, p);
    });
    if (peak != nullptr) *peak = r;
}

template <bool Copy>
void metered_pair(float* const* dst, const float* const* src, uint64_t n, float x, float* peaks) noexcept {
#if defined(__x86_64__)
    if (has_avx512())
        return by_form(x, peaks != nullptr, [&](auto unity, auto peak) {
            metered_pair_avx512<Copy, decltype(unity)::value, decltype(peak)::value>(dst, src, n, x, peaks);
        });
    if (has_avx())
        return by_form(x, peaks != nullptr, [&](auto unity, auto peak) {
            metered_pair_avx<Copy, decltype(unity)::value, decltype(peak)::value>(dst, src, n, x, peaks);
        });
#endif
    for (int32_t j = 0; j < 2; ++j) metered<Copy>(dst[j], src[j], n, x, peaks != nullptr ? peaks + j : nullptr);
}

} // namespace

void copy_pair_scaled_metered_simd(float* const* dst, const float* const* src, uint64_t n, float x,
                                   float* peaks) noexcept {
    metered_pair<true>(dst, src, n, x, peaks);
}

void add_pair_scaled_metered_simd(float* const* dst, const float* const* src, uint64_t n, float x,
                                  float* peaks) noexcept {
    metered_pair<false>(dst, src, n, x, peaks);
}

void copy_scaled_metered_simd(float* dst, const float* src, uint64_t n, float x, float* peak) noexcept {
    metered<true>(dst, src, n, x, peak);
}

void add_scaled_metered_simd(float* dst, const float* src, uint64_t n, float x, float* peak) noexcept {
    metered<false>(dst, src, n, x, peak);
}

} // namespace Audio::tools
