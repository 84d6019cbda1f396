// A layer playing sustained voices, the whole engine block (project, dispatcher on one thread,
// layer, voices, mixer) at 44.1 kHz and 256 frames, for 16, 64, 256 and 1024 voices: mean and
// worst block time as a share of the block's budget (5.8 ms), voices one core sustains in real
// time at the mean (voices_per_core), and heap allocations on the audio thread after the
// warm-up blocks (allocations, which must be 0).
//
// The sample is a one-second looped mono tone held in memory; each voice plays it at its own
// key. The reference in the same run is the plain kernel loop of the voice benchmark over the
// same count of voice-samples (ns_per_voice_sample of both).
// Targets: 1024 voices with mean <= 20 % and worst <= 50 % of the budget, 0 allocations.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "../../tests/platform/pitchtime/allocation_probe.h"
#include "engine/engine_locks.h"
#include "engine/layer_audio.h"
#include "engine/multi.h"
#include "engine/project.h"
#include "engine/sampler_engine.h"
#include "voice/memory_sample.h"
#include "voice/voice.h"
#include "voice/zone.h"

namespace {

constexpr int32_t block = 256;
constexpr double rate = 44100.0;
constexpr double budget_ns = double(block) / rate * 1e9;
constexpr int warm_up_blocks = 64;

bench_sample::memory_pages& tone() {
    static bench_sample::memory_pages mono(1);
    return mono;
}

struct engine_setup {
    explicit engine_setup(int32_t voices) : host(2 * block, 0.0f) {
        sampler_engine_settings settings;
        settings.stereo_outputs = 1;
        settings.cpu_cores_to_use = 1;
        p = std::make_unique<project>(project::values{}, settings, dsp::sampler::multi_host_objects{});
        p->get_mixer().rebuild_outputs();
        p->set_block_size(block);
        auto set = std::make_unique<dsp::sampler::multi>(dsp::sampler::multi_host_objects{});
        auto made = std::make_unique<dsp::sampler::layer_audio>("bench", 0);
        layer = made.get();
        set->append_layer(std::move(made));
        p->append_multi(std::move(set));
        {
            dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer->get_layer_lock());
            dsp::sampler::keygroup& s = *layer->get_default_section();
            s.polyphony.set(dsp::sampler::keygroup::no_limit);
            s.voices_per_key.set(dsp::sampler::keygroup::no_limit);
            dsp::sampler::zone_settings z;
            z.root_key = 60;
            z.play_mode = dsp::sampler::zone::play_loop_forward;
            dsp::sampler::zone_sample part(&tone(), nullptr, "tone");
            part.set_loop(audio::loop_region(1, 1000, int32_t(bench_sample::frames - 1000), 0, 0));
            layer->add_zone(dsp::sampler::zone(z, part));
        }
        dsp::sampler::voice::reserve_pool(uint64_t(voices) + 64);
        midi::midi_message_list::reserve_nodes(4096);
        // Every key in turn, over and over, spread across the first blocks.
        for (int32_t v = 0; v < voices; ++v)
            p->receive_midi(0, midi::midi_message(0x90, uint8_t(36 + v % 48), 100, 0, (v * 7) % (4 * block)));
        outputs[0] = host.data();
        outputs[1] = host.data() + block;
    }

    void process() { p->process(outputs, block); }

    std::vector<float> host;
    float* outputs[2] = {};
    std::unique_ptr<project> p;
    dsp::sampler::layer_audio* layer = nullptr;
};

void sustained_voices(benchmark::State& state) {
    const auto voices = int32_t(state.range(0));
    engine_setup e(voices);
    for (int i = 0; i < warm_up_blocks; ++i) e.process();
    const int32_t sounding = e.layer->get_voices().count_active();

    double total = 0.0;
    double worst = 0.0;
    uint64_t blocks = 0;
    std::size_t allocations = 0;
    for (auto _ : state) {
        pitchtime_fixture::allocation_probe probe;
        const auto t0 = std::chrono::steady_clock::now();
        e.process();
        const auto t1 = std::chrono::steady_clock::now();
        allocations += probe.count() + probe.frees();
        const double ns = double(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count());
        total += ns;
        worst = std::max(worst, ns);
        ++blocks;
        benchmark::DoNotOptimize(e.host.data());
    }
    const double mean = total / double(std::max<uint64_t>(blocks, 1));
    state.counters["voices"] = double(sounding);
    state.counters["mean_pct_budget"] = 100.0 * mean / budget_ns;
    state.counters["worst_pct_budget"] = 100.0 * worst / budget_ns;
    state.counters["voices_per_core"] = double(sounding) * budget_ns / mean;
    state.counters["ns_per_voice_sample"] = mean / (double(sounding) * double(block));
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
