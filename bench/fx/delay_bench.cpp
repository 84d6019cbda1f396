// The delay family against a plain float biquad (transposed direct form II) run on the same
// stereo blocks in the same program; items are channel-samples, so each figure reads as a ratio
// to the biquad's time per item. The family's ring at a fixed delay is also measured against
// audio::delay_line::process doing the same delay.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "audio/tools/delay_line.h"
#include "fx/delay/delay_dsp_fx_module.h"
#include "fx/delay/doubler_dsp_fx_module.h"
#include "fx/delay/echo_dsp_fx_module.h"
#include "fx/delay/filter_delay_dsp_fx_module.h"
#include "fx/delay/sample_delay_dsp_fx_module.h"
#include "fx/delay/saro_delay_dsp_fx_module.h"
#include "fx_bench_support.h"

namespace {

using namespace dsp::sampler;
using bench_fx::biquad_tdf2;
using bench_fx::run;

BENCHMARK(biquad_tdf2);

// Free times, gliding gains at rest.
void saro_delay(benchmark::State& state) {
    saro_delay_dsp_fx_module::settings s;
    s.mode = 0;
    saro_delay_dsp_fx_module m("", 0, 0, s, nullptr);
    run(state, m, 0.5f);
}
BENCHMARK(saro_delay);

void doubler(benchmark::State& state) {
    doubler_dsp_fx_module m("", 0, 0, 0, 21, 25, 30, 40, nullptr);
    run(state, m, 0.5f);
}
BENCHMARK(doubler);

void delay(benchmark::State& state) {
    auto m = delay_dsp_fx_module::create_default(false, nullptr);
    run(state, *m, 0.5f);
}
BENCHMARK(delay);

void filter_delay(benchmark::State& state) {
    auto m = filter_delay_dsp_fx_module::create_default(false, nullptr);
    m->set_low_cut(0.2f);
    m->set_hi_cut(0.6f);
    run(state, *m, 0.5f);
}
BENCHMARK(filter_delay);

// range(0): the number of echos.
void echo(benchmark::State& state) {
    echo_dsp_fx_module m("", 0, 0, 15, 0, 7, 120, float(state.range(0)), 50, 40, 9000, nullptr);
    run(state, m, 0.5f);
}
BENCHMARK(echo)->Arg(1)->Arg(6);

void sample_delay(benchmark::State& state) {
    std::array<int32_t, 10> ints{};
    const std::array<float, 9> ms{11, 13, 7, 0, 0, 0, 0, 0, 0};
    sample_delay_dsp_fx_module m("", 0, 0, ints, ms, nullptr);
    run(state, m, 0.5f);
}
BENCHMARK(sample_delay);

// The same fixed delay of 485 frames (11 ms at 44100 Hz): the sample delay's ring, and the
// audio tools' delay line.
void ring_fixed_delay(benchmark::State& state) {
    std::array<int32_t, 10> ints{};
    const std::array<float, 9> ms{11, 11, 0, 0, 0, 0, 0, 0, 0};
    sample_delay_dsp_fx_module m("", 0, 0, ints, ms, nullptr);
    run(state, m, 0.5f);
}
BENCHMARK(ring_fixed_delay);

void delay_line_fixed_delay(benchmark::State& state) {
    audio::delay_line line;
    line.set_size(485, 2);
    bench_fx::stereo x(0.5f);
    for (auto _ : state) {
        x.refresh();
        line.process(x.p, bench_fx::block, 2);
        benchmark::DoNotOptimize(x.p[0]);
    }
    bench_fx::items(state);
}
BENCHMARK(delay_line_fixed_delay);

} // namespace
