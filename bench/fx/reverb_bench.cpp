// The algorithmic reverbs against a plain float biquad (transposed direct form II) run on the
// same stereo blocks in the same program; items are channel-samples, so twice a figure's time
// per item is its time per stereo frame. The decay pair feeds one impulse and then silence and
// times the first and the thirtieth second: a slower last second would be denormal numbers.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "fx/reverb/reverb_dsp_fx_module.h"
#include "fx/reverb/saro_reverb_one_dsp_fx_module.h"
#include "fx_bench_support.h"

namespace {

using namespace dsp::sampler;
using bench_fx::biquad_tdf2;
using bench_fx::run;

BENCHMARK(biquad_tdf2);

std::unique_ptr<dsp_fx_module> saro() {
    return std::make_unique<saro_reverb_one_dsp_fx_module>("", 0, 0, 3, 0.0f, 4000.0f, 60.0f, 9000.0f, 20.0f, 100.0f,
                                                           25.0f);
}

std::unique_ptr<dsp_fx_module> reverb() { return reverb_one_dsp_fx_module::create_default(); }

// Both switches on, the "hall" reflections.
std::unique_ptr<dsp_fx_module> reverb_two() {
    return std::make_unique<reverb_two_dsp_fx_module>("", 0, 0, 3, 1, 3, 0.0f, 4000.0f, 100.0f, 20000.0f, 20.0f,
                                                      100.0f, -6.0f, 100.0f, 10.0f, 0.5f, 50.0f);
}

void saro_reverb_one(benchmark::State& state) { run(state, *saro(), 0.5f); }
BENCHMARK(saro_reverb_one);

void reverb_one(benchmark::State& state) { run(state, *reverb(), 0.5f); }
BENCHMARK(reverb_one);

void reverb_two_both_switches(benchmark::State& state) { run(state, *reverb_two(), 0.5f); }
BENCHMARK(reverb_two_both_switches);

// range(0): the second timed after the impulse (0 the first, 29 the last of 30).
template <std::unique_ptr<dsp_fx_module> (*Make)()>
void decay(benchmark::State& state) {
    constexpr uint32_t block = bench_fx::block;
    constexpr uint32_t second = 44100 / block;
    std::unique_ptr<dsp_fx_module> m = Make();
    m->set_channel_info(audio_channel_info::from_channel_count(2));
    m->set_sample_rate(44100);
    render_buffers ctx(block);
    std::vector<float> l(block), r(block);
    float* p[2] = {l.data(), r.data()};
    auto silence = [&](uint32_t blocks) {
        for (uint32_t b = 0; b < blocks; ++b) {
            std::fill(l.begin(), l.end(), 0.0f);
            std::fill(r.begin(), r.end(), 0.0f);
            m->process_replacing(p, block, ctx);
        }
    };
    for (auto _ : state) {
        state.PauseTiming();
        m->reset();
        std::fill(l.begin(), l.end(), 0.0f);
        std::fill(r.begin(), r.end(), 0.0f);
        l[0] = r[0] = 1.0f;
        m->process_replacing(p, block, ctx);
        silence(uint32_t(state.range(0)) * second);
        state.ResumeTiming();
        silence(second);
        benchmark::DoNotOptimize(l.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * second * block * 2);
}
BENCHMARK(decay<saro>)->Arg(0)->Arg(29)->Iterations(6)->Unit(benchmark::kMillisecond);
BENCHMARK(decay<reverb>)->Arg(0)->Arg(29)->Iterations(6)->Unit(benchmark::kMillisecond);
BENCHMARK(decay<reverb_two>)->Arg(0)->Arg(29)->Iterations(6)->Unit(benchmark::kMillisecond);

} // namespace
