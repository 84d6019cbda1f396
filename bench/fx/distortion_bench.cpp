// The distortion effects against a plain float biquad (transposed direct form II) run on the
// same stereo blocks in the same program; items are channel-samples, so each figure reads as
// a ratio to the biquad's time per item.
#include <benchmark/benchmark.h>

#include "fx/distortion/bit_reduction_dsp_fx_module.h"
#include "fx/distortion/dual_distortion_dsp_fx_module.h"
#include "fx/distortion/lofi_dsp_fx_module.h"
#include "fx/distortion/tube_distortion_dsp_fx_module.h"
#include "fx_bench_support.h"

namespace {

using namespace dsp::sampler;
using bench_fx::biquad_tdf2;
using bench_fx::run;

BENCHMARK(biquad_tdf2);

// Noise, dust and a full crackle, both filters in the path.
void lofi(benchmark::State& state) {
    lofi_dsp_fx_module::settings s;
    s.noise = -30;
    s.clicks = 100;
    s.low_pass = 6000;
    s.hi_pass = 80;
    lofi_dsp_fx_module m("", 0, 0, s);
    run(state, m, 0.5f);
}
BENCHMARK(lofi);

void dual_distortion(benchmark::State& state) {
    dual_distortion_dsp_fx_module m("", 0, 0, 1200, 12, 6, 3, 0);
    run(state, m, 0.5f);
}
BENCHMARK(dual_distortion);

// range(0): the shape.
void tube_distortion(benchmark::State& state) {
    tube_distortion_dsp_fx_module m("", 0, 0, int32_t(state.range(0)), 30, 50, 12000, -6);
    run(state, m, 0.5f);
}
BENCHMARK(tube_distortion)->Arg(0)->Arg(1)->Arg(2);

// range(0): the option word (1: no interpolation).
void bit_reduction(benchmark::State& state) {
    bit_reduction_dsp_fx_module m("", 0, 0, int32_t(state.range(0)), 7.5f, 8000, 6);
    run(state, m, 0.5f);
}
BENCHMARK(bit_reduction)->Arg(0)->Arg(1);

} // namespace
