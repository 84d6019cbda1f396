#pragma once
// The stereo blocks, the reference biquad and the run loop that the effect benchmarks share:
// items are channel-samples, so each figure reads as a ratio to the biquad's time per item.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "fx/core/audio_channel_info.h"
#include "fx/core/dsp_fx_module.h"
#include "fx/core/render_buffers.h"
#include "noise_block.h"

namespace bench_fx {

using namespace dsp::sampler;

constexpr uint32_t block = 256;
constexpr int channels = 2;

// Stereo noise at a peak level; the blocks are refreshed from it before every pass so that
// the level stays where it was set.
struct stereo {
    explicit stereo(float peak) : source{noise_block(block, 7), noise_block(block, 11)} {
        for (auto& c : source)
            for (float& v : c) v *= 2 * peak;
        work = source;
        p[0] = work[0].data();
        p[1] = work[1].data();
    }
    void refresh() {
        work[0] = source[0];
        work[1] = source[1];
    }
    std::array<std::vector<float>, 2> source, work;
    float* p[2];
};

inline void items(benchmark::State& state) { state.SetItemsProcessed(int64_t(state.iterations()) * block * channels); }

// The reference: one biquad per channel, coefficients fixed.
inline void biquad_tdf2(benchmark::State& state) {
    stereo x(0.5f);
    const float b0 = 1.05f, b1 = -1.9f, b2 = 0.86f, a1 = -1.9f, a2 = 0.91f;
    float s[2][2] = {};
    for (auto _ : state) {
        x.refresh();
        for (int c = 0; c < channels; ++c) {
            float* v = x.p[c];
            float s1 = s[c][0], s2 = s[c][1];
            for (uint32_t i = 0; i < block; ++i) {
                const float in = v[i];
                const float y = b0 * in + s1;
                s1 = b1 * in - a1 * y + s2;
                s2 = b2 * in - a2 * y;
                v[i] = y * 0.999f;
            }
            s[c][0] = s1;
            s[c][1] = s2;
        }
        benchmark::DoNotOptimize(x.p[0]);
    }
    items(state);
}

inline void run(benchmark::State& state, dsp_fx_module& m, float peak) {
    m.set_channel_info(audio_channel_info::from_channel_count(channels));
    m.set_sample_rate(44100);
    render_buffers ctx(block);
    stereo x(peak);
    for (int warm = 0; warm < 100; ++warm) {
        x.refresh();
        m.process_replacing(x.p, block, ctx);
    }
    for (auto _ : state) {
        x.refresh();
        m.process_replacing(x.p, block, ctx);
        benchmark::DoNotOptimize(x.p[0]);
    }
    items(state);
}

} // namespace bench_fx
