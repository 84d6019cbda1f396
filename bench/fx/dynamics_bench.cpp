// The dynamics effects against a plain float biquad (transposed direct form II) run on the same
// stereo blocks in the same program. Items are channel-samples, so each figure reads as a ratio
// to the biquad's time per item. The compressor's table rebuild is timed per rebuild block
// beside the resting block.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "fx/core/audio_channel_info.h"
#include "fx/core/render_buffers.h"
#include "fx/dynamics/auto_compressor_dsp_fx_module.h"
#include "fx/dynamics/auto_gain_limiter_dsp_fx_module.h"
#include "fx/dynamics/compressor_dsp_fx_module.h"
#include "fx/dynamics/gate_dsp_fx_module.h"
#include "fx/dynamics/limiter_dsp_fx_module.h"
#include "fx_bench_support.h"

namespace {

using namespace dsp::sampler;

using bench_fx::biquad_tdf2;
using bench_fx::block;
using bench_fx::channels;
using bench_fx::items;
using bench_fx::run;
using bench_fx::stereo;

BENCHMARK(biquad_tdf2);

void compressor(benchmark::State& state) {
    compressor_dsp_fx_module m("", 0, 0);
    run(state, m, 0.5f);
}
BENCHMARK(compressor);

// A block that rebuilds the table first (a knee change), to compare with 64 resting blocks.
void compressor_rebuild(benchmark::State& state) {
    compressor_dsp_fx_module m("", 0, 0);
    m.set_channel_info(audio_channel_info::from_channel_count(channels));
    render_buffers ctx(block);
    stereo x(0.5f);
    bool up = false;
    for (auto _ : state) {
        m.set_parameter(6, (up = !up) ? 0.9f : 0.1f);
        x.refresh();
        m.process_replacing(x.p, block, ctx);
        benchmark::DoNotOptimize(x.p[0]);
    }
    items(state);
}
BENCHMARK(compressor_rebuild);

void auto_compressor(benchmark::State& state) {
    auto_compressor_dsp_fx_module m("", 0, 0);
    run(state, m, 0.5f);
}
BENCHMARK(auto_compressor);

// range(0): the noise's peak in dB over the threshold (-10: below it).
void limiter(benchmark::State& state) {
    const float threshold_db = -12;
    limiter_dsp_fx_module m("", 0, 0, limiter_settings{0, threshold_db, 5, 120, -0.3f});
    run(state, m, float(std::exp2((threshold_db + float(state.range(0))) / 6.0f)));
}
BENCHMARK(limiter)->Arg(-10)->Arg(12);

// range(0): 1 rebuilds the table at every block.
void auto_gain_limiter(benchmark::State& state) {
    auto_gain_limiter_dsp_fx_module m("", 0, 0, auto_gain_limiter_settings{0, -9, 100, 50});
    m.set_rebuild_every_block(state.range(0) != 0);
    run(state, m, 0.5f);
}
BENCHMARK(auto_gain_limiter)->Arg(0)->Arg(1);

void gate(benchmark::State& state) {
    gate_dsp_fx_module m("", 0, 0);
    run(state, m, 0.5f);
}
BENCHMARK(gate);

} // namespace
