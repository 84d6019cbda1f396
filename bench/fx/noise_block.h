#pragma once
// A block of repeatable white noise in -0.5..0.5 for the filter benchmarks.
#include <cstdint>
#include <vector>

namespace bench_fx {

inline std::vector<float> noise_block(uint32_t n, uint32_t seed) {
    std::vector<float> x(n);
    for (uint32_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        x[i] = float(int32_t(seed)) * (0.5f / 2147483648.0f);
    }
    return x;
}

} // namespace bench_fx
