// The modulation effects against a plain float biquad (transposed direct form II) run on the
// same stereo blocks in the same program; items are channel-samples, so each figure reads as
// a ratio to the biquad's time per item.
#include <benchmark/benchmark.h>

#include "fx/modulation/analog_clipper_dsp_fx_module.h"
#include "fx/modulation/chorus_flanger_dsp_fx_module.h"
#include "fx/modulation/phaser_dsp_fx_module.h"
#include "fx/modulation/ring_modulator_dsp_fx_module.h"
#include "fx/modulation/rotary_dsp_fx_module.h"
#include "fx/modulation/wah_wah_dsp_fx_module.h"
#include "fx_bench_support.h"

namespace {

using namespace dsp::sampler;
using bench_fx::biquad_tdf2;
using bench_fx::run;

BENCHMARK(biquad_tdf2);

// range(0): the shape.
void ring_modulator(benchmark::State& state) {
    ring_modulator_dsp_fx_module m("", 0, 0, int32_t(state.range(0)), 440.0f);
    run(state, m, 0.5f);
}
BENCHMARK(ring_modulator)->Arg(0)->Arg(1)->Arg(2);

// The insert menu's settings: the sweep rests at the level floor.
void wah_wah_resting(benchmark::State& state) {
    wah_wah_dsp_fx_module m("", 0, 0, wah_wah_dsp_fx_module::settings{});
    run(state, m, 0.5f);
}
BENCHMARK(wah_wah_resting);

// The sweep always moving: the sensitivity flips between 0 and 100 % every 1000 blocks, with
// glides of a second's time constant, so the level never arrives.
void wah_wah_sweeping(benchmark::State& state) {
    wah_wah_dsp_fx_module::settings s;
    s.attack = 1000.0f;
    s.release = 1000.0f;
    wah_wah_dsp_fx_module m("", 0, 0, s);
    m.set_channel_info(audio_channel_info::from_channel_count(bench_fx::channels));
    m.set_sample_rate(44100);
    render_buffers ctx(bench_fx::block);
    bench_fx::stereo x(0.5f);
    uint32_t blocks = 0;
    for (auto _ : state) {
        if (blocks++ % 1000 == 0) m.sensitivity().set(m.sensitivity().get() == 0.0f ? 100.0f : 0.0f);
        x.refresh();
        m.process_replacing(x.p, bench_fx::block, ctx);
        benchmark::DoNotOptimize(x.p[0]);
    }
    bench_fx::items(state);
}
BENCHMARK(wah_wah_sweeping);

// The insert menu's settings with the horn sweeping the Doppler line (budget: 8x the biquad).
void rotary(benchmark::State& state) {
    auto m = rotary_dsp_fx_module::create_default(nullptr);
    m->set_parameter(10, 0.04f); // 10 ms
    run(state, *m, 0.5f);
}
BENCHMARK(rotary);

// Free-running LFOs at the insert menu's depths (budgets: chorus, flanger, phaser 6x, clipper 3x).
void chorus(benchmark::State& state) {
    chorus_dsp_fx_module m("", 0, 0, 10, 0u, 30.0f, 0.5f, 14000.0f, 100.0f, 50.0f, nullptr);
    run(state, m, 0.5f);
}
BENCHMARK(chorus);

void flanger(benchmark::State& state) {
    flanger_dsp_fx_module m("", 0, 0, 10, 0u, 15.0f, 0.28f, 100.0f, 54.0f, 4400.0f, 2.0f, nullptr);
    run(state, m, 0.5f);
}
BENCHMARK(flanger);

// The flanger at 80 % feedback on noise, and on the silence that follows 10 s of noise: the two
// read as a ratio, silence against noise (at most 1.5; the tail once ran on in subnormal
// numbers at 2 to 3 times the cost of noise). No flush-to-zero mode is set.
void flanger_80_noise(benchmark::State& state) {
    flanger_dsp_fx_module m("", 0, 0, 10, 1u, 15.0f, 0.28f, 100.0f, 80.0f, 4400.0f, 2.0f, nullptr);
    run(state, m, 0.5f);
}
BENCHMARK(flanger_80_noise);

void flanger_80_silence(benchmark::State& state) {
    flanger_dsp_fx_module m("", 0, 0, 10, 1u, 15.0f, 0.28f, 100.0f, 80.0f, 4400.0f, 2.0f, nullptr);
    m.set_channel_info(audio_channel_info::from_channel_count(bench_fx::channels));
    m.set_sample_rate(44100);
    render_buffers ctx(bench_fx::block);
    bench_fx::stereo x(0.5f);
    for (uint32_t b = 0; b < 44100 * 10 / bench_fx::block; ++b) {
        x.refresh();
        m.process_replacing(x.p, bench_fx::block, ctx);
    }
    bench_fx::stereo quiet(0.0f);
    for (auto _ : state) {
        quiet.refresh();
        m.process_replacing(quiet.p, bench_fx::block, ctx);
        benchmark::DoNotOptimize(quiet.p[0]);
    }
    bench_fx::items(state);
}
BENCHMARK(flanger_80_silence);

void phaser(benchmark::State& state) {
    phaser_dsp_fx_module m("", 0, 0, 0u, 15, 2.0f, 100.0f, 50.0f, 100.0f, 100.0f, 50.0f, nullptr);
    run(state, m, 0.5f);
}
BENCHMARK(phaser);

void analog_clipper(benchmark::State& state) {
    analog_clipper_dsp_fx_module m("", 0, 0, 21, 0u, -20.0f, 9.0f, 90.0f, 8.0f, 0.0f, nullptr);
    run(state, m, 0.5f);
}
BENCHMARK(analog_clipper);

} // namespace
