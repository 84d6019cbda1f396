// The sustain pedal let go over 2,000 notes: the whole engine block (project, dispatcher on one
// thread, layer, voices, mixer) at 44.1 kHz and 64 frames, whose budget is 1.45 ms. Under the
// pedal 2,000 notes are struck and let go, eight a block, over every key of one channel, with
// the layer's voices per key (4 note events) and its polyphony given: 1024 (the looped tone keeps
// 512 voices sounding) or 16 (the notes' own work shows). Timed, in each of the runs: the block
// that lifts the pedal and ends every note, and the block before it, in which the same voices
// sound without an event (the reference in the same run).
// Reported: release_* and plain_* (mean and worst over the runs, thread CPU time, as a share of
// the budget), release_over_plain, and the allocations of the release block (which must be 0).
// Target: the release block within the budget.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "../../../tests/platform/pitchtime/allocation_probe.h"
#include "engine/layer/layer_bench_rig.h"
#include "voice/memory_sample.h"

namespace {

constexpr int32_t block_frames = 64;
constexpr double budget_ns = double(block_frames) / layer_bench::rate * 1e9;
constexpr int32_t notes = 2000;
constexpr int32_t notes_per_block = 8;

bench_sample::memory_pages& tone() {
    static bench_sample::memory_pages mono(1);
    return mono;
}

struct pedal_project : layer_bench::one_layer_project {
    explicit pedal_project(int32_t polyphony) : one_layer_project("pedal", block_frames) {
        {
            auto hold = this->hold();
            add_looped_zone(&tone(), "tone", 60, 0, 127, 1000, int32_t(bench_sample::frames - 1000));
            section().polyphony.set(polyphony);
        }
        dsp::sampler::voice::reserve_pool(1024);
        midi::midi_message_list::reserve_nodes(4096);
    }
    void send(uint8_t status, uint8_t data1, uint8_t data2, int32_t offset) {
        p->receive_midi(0, midi::midi_message(status, data1, data2, 0, offset));
    }
};

void pedal_release(benchmark::State& state) {
    std::vector<double> release, plain;
    std::size_t allocations = 0;
    int32_t voices = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pedal_project project(int32_t(state.range(0)));
        // The notes come and the blocks render on the host's audio thread.
        const audio::audio_thread_scope audio_thread;
        project.send(0xB0, 64, 127, 0);
        for (int32_t n = 0; n < notes; n += notes_per_block) {
            for (int32_t k = n; k < n + notes_per_block; ++k) {
                const auto key = uint8_t((k * 37) % 128);
                project.send(0x90, key, 100, 4 * (k - n));
                project.send(0x80, key, 0, 4 * (k - n) + 2);
            }
            project.process();
        }
        voices = project.sounding();
        double t0 = layer_bench::thread_cpu_ns();
        project.process();
        plain.push_back(layer_bench::thread_cpu_ns() - t0);
        project.send(0xB0, 64, 0, 0);
        {
            pitchtime_fixture::allocation_probe probe;
            t0 = layer_bench::thread_cpu_ns();
            project.process();
            const double t1 = layer_bench::thread_cpu_ns();
            allocations += probe.count() + probe.frees();
            t0 = t1 - t0;
        }
        release.push_back(t0);
        benchmark::DoNotOptimize(project.host.data());
        state.ResumeTiming();
    }
    const auto put = [&](const char* name, const std::vector<double>& ns) {
        double sum = 0.0, worst = 0.0;
        for (double v : ns) {
            sum += v;
            worst = std::max(worst, v);
        }
        state.counters[std::string(name) + "_mean_pct_budget"] = 100.0 * sum / double(ns.size()) / budget_ns;
        state.counters[std::string(name) + "_worst_pct_budget"] = 100.0 * worst / budget_ns;
        return sum;
    };
    const double released = put("release", release);
    const double held = put("plain", plain);
    state.counters["release_over_plain"] = released / held;
    state.counters["voices"] = double(voices);
    state.counters["allocations"] = double(allocations);
}

} // namespace

BENCHMARK(pedal_release)->Arg(1024)->Arg(16)->Iterations(20)->Unit(benchmark::kMillisecond);
