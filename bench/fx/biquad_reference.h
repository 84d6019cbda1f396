#pragma once
// The reference of the effect benchmarks: one plain float biquad (transposed direct form II,
// fixed coefficients) over a block, in place. Effects are measured as ratios to its time per
// sample in the same run.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "noise_block.h"

namespace bench_fx {

struct biquad_reference {
    float s1 = 0.0f, s2 = 0.0f;

    void run(float* x, uint32_t n) noexcept {
        const float b0 = 1.05f, b1 = -1.9f, b2 = 0.86f, a1 = -1.9f, a2 = 0.91f;
        for (uint32_t i = 0; i < n; ++i) {
            const float in = x[i];
            const float y = b0 * in + s1;
            s1 = b1 * in - a1 * y + s2;
            s2 = b2 * in - a2 * y;
            x[i] = y * 0.999f;
        }
    }
};

// The reference benchmark: items are samples of its one channel.
inline void biquad_tdf2(benchmark::State& state, uint32_t block) {
    std::vector<float> x = noise_block(block, 7);
    biquad_reference biquad;
    for (auto _ : state) {
        biquad.run(x.data(), block);
        benchmark::DoNotOptimize(x.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * block);
}

} // namespace bench_fx
