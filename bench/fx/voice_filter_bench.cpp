// The voice filter at one and three stages against a plain direct-form biquad low-pass run on
// the same block in the same run; items are samples (frames times channels), so the time per
// item is the time per sample. The target is at most three biquads' time per stage.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "fx/core/render_buffers.h"
#include "noise_block.h"
#include "fx/filters/voice_filter.h"

namespace {

constexpr uint32_t block = 256;
constexpr double rate = 44100.0;

using bench_fx::noise_block;

// A direct-form I biquad low-pass (bilinear transform), one channel.
struct biquad {
    float b0, b1, b2, a1, a2;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    biquad(double hz, double q) {
        const double w = 2 * std::numbers::pi * hz / rate;
        const double alpha = std::sin(w) / (2 * q);
        const double a0 = 1 + alpha;
        b0 = float((1 - std::cos(w)) / 2 / a0);
        b1 = float((1 - std::cos(w)) / a0);
        b2 = b0;
        a1 = float(-2 * std::cos(w) / a0);
        a2 = float((1 - alpha) / a0);
    }
    void process_adding(float* out, const float* in, uint32_t n, float gain) {
        for (uint32_t i = 0; i < n; ++i) {
            const float x = in[i];
            const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            out[i] += y * gain;
        }
    }
};

void biquad_direct_form(benchmark::State& state) {
    const auto channels = uint32_t(state.range(0));
    std::vector<std::vector<float>> in, out;
    std::vector<biquad> filters;
    for (uint32_t c = 0; c < channels; ++c) {
        in.push_back(noise_block(block, 7 + c));
        out.emplace_back(block, 0.0f);
        filters.emplace_back(2000.0, 0.9);
    }
    for (auto _ : state) {
        for (uint32_t c = 0; c < channels; ++c) filters[c].process_adding(out[c].data(), in[c].data(), block, 0.5f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(block) * channels);
}
BENCHMARK(biquad_direct_form)->Arg(1)->Arg(2);

// type 0: one low-pass stage; type 6: three.
void voice_filter_stages(benchmark::State& state) {
    const auto type = int32_t(state.range(0));
    const auto channels = uint32_t(state.range(1));
    dsp::sampler::render_buffers ctx(block);
    dsp::sampler::voice_filter filter(type, 0.6, 0.3, rate);
    std::vector<std::vector<float>> in, out;
    std::vector<const float*> src;
    std::vector<float*> dst;
    for (uint32_t c = 0; c < channels; ++c) {
        in.push_back(noise_block(block, 7 + c));
        out.emplace_back(block, 0.0f);
    }
    for (uint32_t c = 0; c < channels; ++c) {
        src.push_back(in[c].data());
        dst.push_back(out[c].data());
    }
    const std::vector<float> gains(channels, 0.5f);
    for (auto _ : state) {
        filter.process_adding_constant_gain(dst.data(), src.data(), block, channels, ctx, gains.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(block) * channels);
}
BENCHMARK(voice_filter_stages)->Args({0, 1})->Args({6, 1})->Args({0, 2})->Args({6, 2});

} // namespace
