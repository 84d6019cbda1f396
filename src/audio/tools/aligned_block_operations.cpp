// The aligned block operations: four floats at a time through the compiler's vector types,
// which both g++ and clang lower to the target's vector registers.

#include "audio/tools/block_operations.h"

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

} // namespace Audio::tools
