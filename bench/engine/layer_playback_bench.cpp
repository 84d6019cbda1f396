// A layer playing sustained voices, the whole engine block (project, dispatcher on one thread,
// layer, voices, mixer) at 44.1 kHz and 256 frames, for 16, 64, 256 and 1024 voices: mean and
// worst block time as a share of the block's budget (5.8 ms; thread CPU time, wall time as
// wall_...), voices one core sustains in real time at the mean (voices_per_core), and heap
// allocations on the audio thread after the warm-up blocks (allocations, which must be 0).
//
// The sample is a one-second looped mono tone held in memory; each voice plays it at its own
// key. The reference in the same run is the plain kernel loop of the voice benchmark over the
// same count of voice-samples (ns_per_voice_sample of both).
// Targets: 1024 voices with mean <= 20 % and worst <= 50 % of the budget, 0 allocations.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "../../tests/platform/pitchtime/allocation_probe.h"
#include "engine/layer_bench_rig.h"
#include "voice/memory_sample.h"

namespace {

using layer_bench::block;
using layer_bench::budget_ns;
constexpr int warm_up_blocks = 64;

bench_sample::memory_pages& tone() {
    static bench_sample::memory_pages mono(1);
    return mono;
}

struct engine_setup : layer_bench::one_layer_project {
    explicit engine_setup(int32_t voices) : one_layer_project("bench") {
        {
            auto hold = this->hold();
            section().polyphony.set(dsp::sampler::keygroup::no_limit);
            section().voices_per_key.set(dsp::sampler::keygroup::no_limit);
            add_looped_zone(&tone(), "tone", 60, 0, 127, 1000, int32_t(bench_sample::frames - 1000));
        }
        dsp::sampler::voice::reserve_pool(uint64_t(voices) + 64);
        midi::midi_message_list::reserve_nodes(4096);
        // Every key in turn, over and over, spread across the first blocks.
        for (int32_t v = 0; v < voices; ++v)
            p->receive_midi(0, midi::midi_message(0x90, uint8_t(36 + v % 48), 100, 0, (v * 7) % (4 * block)));
    }
};

void sustained_voices(benchmark::State& state) {
    const auto voices = int32_t(state.range(0));
    engine_setup e(voices);
    for (int i = 0; i < warm_up_blocks; ++i) e.process();
    const int32_t sounding = e.sounding();

    layer_bench::block_clock clock;
    clock.reserve(std::size_t(state.max_iterations));
    std::size_t allocations = 0;
    for (auto _ : state) {
        pitchtime_fixture::allocation_probe probe;
        clock.time([&] { e.process(); });
        clock.count_voices(double(sounding));
        allocations += probe.count() + probe.frees();
        benchmark::DoNotOptimize(e.host.data());
    }
    clock.report(state);
    state.counters["voices"] = double(sounding);
    state.counters["voices_per_core"] = double(sounding) * budget_ns / clock.mean_cpu_ns();
    state.counters["allocations"] = double(allocations);
}

// The reference: linear interpolation over one float array, as many voice-samples per block.
void plain_kernel_loop(benchmark::State& state) {
    const auto voices = int32_t(state.range(0));
    const float* x = tone().channel(0);
    std::vector<float> out(block);
    std::vector<double> pos(std::size_t(voices), 0.0);
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), 0.0f);
        for (int32_t v = 0; v < voices; ++v) bench_sample::plain_loop_block(x, out.data(), block, pos[std::size_t(v)], 0.917, 0.7f);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["ns_per_voice_sample"] = benchmark::Counter(
        double(state.iterations()) * double(voices) * double(block) * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(plain_kernel_loop)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(sustained_voices)->Arg(16)->Arg(64)->Arg(256)->Arg(1024)->Iterations(400)->Unit(benchmark::kMicrosecond);
