// The five amplifier models, stereo, block 64, at 48, 96 and 192 kHz, and the Guitar Amp and
// the Cabinet Simulation also at block 4096, against one amp_biquad section run on the same
// stereo block in the same run. Counters: cpu_pct is the share of one core that a second of
// audio takes (target at most 2 at 48 kHz, 3 for the Guitar Amp); worst_pct the slowest
// callback as a share of the block's real-time budget (target under 10), and p999_pct the
// 99.9th percentile of the callbacks, which a loaded machine's preemptions do not reach.
// On a machine loaded past its cores the wall clock counts the time the thread waits, so the
// mean and the worst are also given from the thread's own CPU time (thread_cpu_pct,
// worst_thread_pct; the worst only as fine as the kernel's accounting of thread time).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <vector>

#include "fx/amp/grovik_bass_distortion_dsp_fx_module.h"
#include "fx/amp/grovik_cinderly_dsp_fx_module.h"
#include "fx/amp/grovik_dunmar_dsp_fx_module.h"
#include "fx/amp/grovik_fuzz_dsp_fx_module.h"
#include "fx/amp/grovik_guitar_amp_dsp_fx_module.h"
#include "fx/amp/grovik_cab_simulation_dsp_fx_module.h"
#include "fx/amp/grovik_sul_vera_dsp_fx_module.h"
#include "fx/core/render_buffers.h"

namespace {

using namespace dsp::sampler;
constexpr uint32_t block = 64;

std::vector<float> noise_block(uint32_t n, uint32_t seed) {
    std::vector<float> x(n);
    for (uint32_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        x[i] = float(int32_t(seed)) * (0.5f / 2147483648.0f);
    }
    return x;
}

std::unique_ptr<dsp_fx_module> make(int32_t type) {
    switch (type) {
    case 66: return grovik_fuzz_dsp_fx_module::create_default();
    case 67: return grovik_sul_vera_dsp_fx_module::create_default();
    case 68: return grovik_dunmar_dsp_fx_module::create_default();
    case 69: return grovik_cinderly_dsp_fx_module::create_default();
    case 71: return grovik_guitar_amp_dsp_fx_module::create_default();
    case 72: return grovik_cab_simulation_dsp_fx_module::create_default();
    default: return grovik_bass_distortion_dsp_fx_module::create_default();
    }
}

// Callback times of one run, kept without allocating while it is timed.
struct callback_times {
    std::vector<float> seconds;
    double total = 0;
    callback_times() { seconds.reserve(1 << 22); }
    void add(double s) {
        total += s;
        if (seconds.size() < seconds.capacity()) seconds.push_back(float(s));
    }
};

// The CPU time this thread has used.
double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

void report(benchmark::State& state, callback_times& t, double rate, uint32_t frames = block) {
    const double budget = frames / rate;
    const double blocks = double(state.iterations());
    std::sort(t.seconds.begin(), t.seconds.end());
    const double worst = t.seconds.empty() ? 0 : t.seconds.back();
    const double p999 = t.seconds.empty() ? 0 : t.seconds[std::size_t(double(t.seconds.size() - 1) * 0.999)];
    state.counters["cpu_pct"] = 100.0 * t.total / (blocks * budget);
    state.counters["worst_pct"] = 100.0 * worst / budget;
    state.counters["p999_pct"] = 100.0 * p999 / budget;
    state.SetItemsProcessed(state.iterations() * int64_t(frames) * 2);
}

// Blocks of a model by type, rate and block length, each callback timed.
void run_model(benchmark::State& state, int32_t type, double rate, uint32_t frames) {
    render_buffers ctx(frames);
    auto m = make(type);
    m->set_channel_info(audio_channel_info::from_channel_count(2));
    m->set_sample_rate(float(rate));
    std::vector<std::vector<float>> x = {noise_block(frames, 7), noise_block(frames, 8)};
    const auto source = x;
    float* p[2] = {x[0].data(), x[1].data()};
    callback_times times, thread;
    for (auto _ : state) {
        x = source;
        const double c0 = thread_seconds();
        const auto t0 = std::chrono::steady_clock::now();
        m->process_replacing(p, frames, ctx);
        times.add(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        thread.add(thread_seconds() - c0);
        benchmark::ClobberMemory();
    }
    report(state, times, rate, frames);
    const double budget = frames / rate;
    state.counters["thread_cpu_pct"] = 100.0 * thread.total / (double(state.iterations()) * budget);
    state.counters["worst_thread_pct"] =
        thread.seconds.empty() ? 0.0 : 100.0 * *std::max_element(thread.seconds.begin(), thread.seconds.end()) / budget;
}

void amp_model(benchmark::State& state) {
    run_model(state, int32_t(state.range(0)), double(state.range(1)), block);
}
BENCHMARK(amp_model)->ArgsProduct({{66, 67, 68, 69, 70}, {48000, 96000, 192000}});

// The Guitar Amp (71) and the Cabinet Simulation (72) by rate and block length.
void amp_room_model(benchmark::State& state) {
    run_model(state, int32_t(state.range(0)), double(state.range(1)), uint32_t(state.range(2)));
}
BENCHMARK(amp_room_model)->ArgsProduct({{71, 72}, {48000, 96000, 192000}, {64, 4096}});

// The reference: one biquad section per channel over the same stereo block.
void amp_biquad_reference(benchmark::State& state) {
    const auto rate = double(state.range(0));
    amp_biquad b[2];
    for (amp_biquad& f : b) {
        f.set(amp_biquad::bilinear_low_pass, 8000, 0.73, rate);
        f.design();
    }
    std::vector<std::vector<float>> x = {noise_block(block, 7), noise_block(block, 8)};
    const auto source = x;
    callback_times times;
    for (auto _ : state) {
        x = source;
        const auto t0 = std::chrono::steady_clock::now();
        for (int c = 0; c < 2; ++c)
            for (float& v : x[std::size_t(c)]) v = float(b[c].process(v));
        times.add(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        benchmark::ClobberMemory();
    }
    report(state, times, rate);
}
BENCHMARK(amp_biquad_reference)->Arg(48000);

} // namespace
