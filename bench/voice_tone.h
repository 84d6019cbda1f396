#pragma once
// The voice that the pitch-and-time benchmarks play, and the plain read they are measured
// against: a 4-second stereo tone with vibrato and a little noise, read by linear
// interpolation in 32-frame blocks.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace voice_bench {

constexpr float rate = 44100.0f;
constexpr int64_t frames = 4 * 44100;
constexpr int64_t block = 32;

struct stereo_tone {
    // One frame past the end, so the interpolating read may look one ahead.
    std::vector<float> left, right;

    stereo_tone() : left(frames + 1), right(frames + 1) {
        double phase = 0.0;
        uint32_t noise = 1;
        for (int64_t i = 0; i < frames; ++i) {
            phase += 2.0 * M_PI * 196.0 * (1.0 + 0.01 * std::sin(2.0 * M_PI * 5.0 * i / rate)) / rate;
            double v = 0.0;
            for (int k = 1; k <= 8; ++k) v += std::sin(k * phase + 0.7 * k) / k;
            noise = noise * 1664525u + 1013904223u;
            const double hiss = (static_cast<double>(noise >> 8) / (1 << 24) - 0.5) * 0.01;
            left[static_cast<size_t>(i)] = static_cast<float>(0.3 * v + hiss);
            right[static_cast<size_t>(i)] = static_cast<float>(0.25 * v - hiss);
        }
    }
};

// The plain read: linear interpolation between neighbouring frames at the pitch ratio given
// in thousandths as the state's first argument.
inline void linear_read(benchmark::State& state, const stereo_tone& s) {
    const double step = static_cast<double>(state.range(0)) / 1000.0;
    std::vector<float> out_left(block), out_right(block);
    double position = 0.0;
    for (auto _ : state) {
        if (position + step * block >= static_cast<double>(frames - 1)) position = 0.0;
        for (int64_t i = 0; i < block; ++i) {
            const auto at = static_cast<int64_t>(position);
            const auto f = static_cast<float>(position - static_cast<double>(at));
            const float l0 = s.left[static_cast<size_t>(at)], l1 = s.left[static_cast<size_t>(at + 1)];
            const float r0 = s.right[static_cast<size_t>(at)], r1 = s.right[static_cast<size_t>(at + 1)];
            out_left[static_cast<size_t>(i)] = l0 + f * (l1 - l0);
            out_right[static_cast<size_t>(i)] = r0 + f * (r1 - r0);
            position += step;
        }
        benchmark::DoNotOptimize(out_left.data());
        benchmark::DoNotOptimize(out_right.data());
    }
    state.SetItemsProcessed(state.iterations() * block);
}

} // namespace voice_bench
