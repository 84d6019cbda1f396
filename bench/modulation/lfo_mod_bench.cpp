// A voice's LFO over a block of 256 frames beside a plain ramp_mod over the same block, in ns
// per frame; compare within one run. The sine with a constant increment takes one sin per 32
// frames; the triangle and the square walk every frame; the last case adds a per-frame
// frequency curve (a sine evaluated every frame).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "fx/core/render_buffers.h"
#include "modulation/lfo_dsp_module.h"
#include "modulation/lfo_mod.h"
#include "modulation/lfo_waveforms.h"
#include "modulation/ramp_mod.h"

namespace {

using dsp::modifier::dsp_lfo_mod;
using dsp::modifier::ramp_mod;
using dsp::modifier::value_modifier;
using dsp::sampler::render_buffers;

constexpr uint32_t block = 256;

void per_frame(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * block);
    state.counters["ns_per_frame"] =
        benchmark::Counter(double(state.iterations() * block), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void run(benchmark::State& state, value_modifier& m) {
    render_buffers ctx(block);
    std::vector<float> buf(block);
    for (auto _ : state) {
        m.process_replacing_multiply(buf.data(), block, ctx, 1.0f);
        benchmark::DoNotOptimize(buf.data());
    }
    per_frame(state);
}

void ramp_mod_block(benchmark::State& state) {
    ramp_mod ramp(uint64_t(1) << 40, 0.5f, 0.0f, 1.0f);
    run(state, ramp);
}
BENCHMARK(ramp_mod_block);

void lfo_block(benchmark::State& state, int32_t waveform, bool frequency_curve) {
    dsp::sampler::lfo_dsp_module module("LFO # 1", 1, dsp::sampler::module_restart_per_note, waveform, 0, 4.6f, 50.0f,
                                        0.0f, 100.0f, 21, nullptr);
    auto lfo = dsp_lfo_mod::create_for_voice(module, nullptr, 0, 0.0f, 1.0f, {});
    if (frequency_curve)
        lfo->add_frequency(std::make_unique<ramp_mod>(uint64_t(1) << 40, 0.0f, 0.0f, 1e-4f));
    run(state, *lfo);
}

void lfo_sine_block(benchmark::State& state) { lfo_block(state, dsp::waveform_sine, false); }
void lfo_triangle_block(benchmark::State& state) { lfo_block(state, dsp::waveform_triangle, false); }
void lfo_square_block(benchmark::State& state) { lfo_block(state, dsp::waveform_square, false); }
void lfo_sine_frequency_curve_block(benchmark::State& state) { lfo_block(state, dsp::waveform_sine, true); }
BENCHMARK(lfo_sine_block);
BENCHMARK(lfo_triangle_block);
BENCHMARK(lfo_square_block);
BENCHMARK(lfo_sine_frequency_curve_block);

} // namespace
