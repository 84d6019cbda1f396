// The modulation effects against a plain float biquad (transposed direct form II) run on the
// same stereo blocks in the same program; items are channel-samples, so each figure reads as
// a ratio to the biquad's time per item.
#include <benchmark/benchmark.h>

#include "fx/modulation/ring_modulator_dsp_fx_module.h"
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

} // namespace
