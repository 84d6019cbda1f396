// EQ bands and the six-band EQ against a plain float biquad (transposed direct form II) run on
// the same blocks in the same program. Items are channel-samples, so the time per item is the
// time per sample of one channel; each figure is read as a ratio to the biquad's.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "fx/core/render_buffers.h"
#include "biquad_reference.h"
#include "noise_block.h"
#include "fx/eq/dsp_eq_item.h"
#include "fx/eq/parametric_eq_dsp_fx_module.h"
#include "fx/core/value_modifier.h"
#include "sweep_modifier.h"

namespace {

constexpr uint32_t block = 256;

using bench_fx::noise_block;

// The reference: one biquad, transposed direct form II, coefficients fixed.
void biquad_tdf2(benchmark::State& state) { bench_fx::biquad_tdf2(state, block); }
BENCHMARK(biquad_tdf2);

// range(0): kind; range(1): 0 resting, 1 ramp running, 2 per-sample modulation curve.
void eq_band(benchmark::State& state) {
    const auto kind = int32_t(state.range(0));
    const auto mode = state.range(1);
    dsp::sampler::render_buffers ctx(block);
    dsp::sampler::dsp_eq_item band(kind, 1, 1000, 6, 1, 44100);
    band.set_ramp_length(uint64_t(1) << 40); // a ramp that never ends
    if (mode == 2) band.add_frequency_modifier(std::make_unique<bench_fx::sweep>());
    std::vector<float> x = noise_block(block, 7);
    float* p = x.data();
    bool up = false;
    for (auto _ : state) {
        if (mode == 1) band.set_frequency_normalized((up = !up) ? 0.9f : 0.1f);
        band.process(&p, block, 1, ctx);
        benchmark::DoNotOptimize(x.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * block);
}
BENCHMARK(eq_band)->ArgsProduct({{0, 2, 3, 4}, {0}})->Args({2, 1})->Args({3, 1})->Args({2, 2});

void six_band_stereo(benchmark::State& state) {
    dsp::sampler::render_buffers ctx(block);
    dsp::sampler::six_band_parametric_eq_dsp_fx_module eq("", 1, 0);
    for (int32_t i = 1; i < 18; i += 3) eq.set_parameter(i, 0.6f);
    std::vector<float> l = noise_block(block, 7), r = noise_block(block, 9);
    float* p[2] = {l.data(), r.data()};
    for (int i = 0; i < 200; ++i) eq.process_replacing(p, block, ctx); // let the ramps settle
    for (auto _ : state) {
        eq.process_replacing(p, block, ctx);
        benchmark::DoNotOptimize(l.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * block * 2);
}
BENCHMARK(six_band_stereo);

} // namespace
