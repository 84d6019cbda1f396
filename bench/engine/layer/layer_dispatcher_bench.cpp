// The layer dispatcher: what one block costs besides the layers' own work, and how much
// faster fixed work gets on more threads (the median ratio against one thread over rounds
// that interleave the thread counts).
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/layer/layer_audio.h"
#include "engine/layer/layer_dispatcher.h"

namespace {

using dsp::sampler::layer_audio;
using dsp::sampler::layer_dispatcher;
using dsp::sampler::layer_work_item;

// A host renders on a real-time thread; do the same where we may, so the measure is not of
// the scheduler's fairness towards whatever else runs on the machine.
void run_like_a_host_audio_thread() {
    static const bool done = [] {
        sched_param param{};
        param.sched_priority = sched_get_priority_max(SCHED_FIFO) - 10;
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
        return true;
    }();
    (void)done;
}

void render_block(layer_dispatcher& dispatcher, const std::vector<std::unique_ptr<layer_audio>>& layers) {
    dispatcher.begin_block();
    for (const auto& layer : layers) dispatcher.push({layer.get(), layer_work_item::render, 256});
    dispatcher.run();
}

std::vector<std::unique_ptr<layer_audio>> empty_layers(std::size_t count) {
    std::vector<std::unique_ptr<layer_audio>> layers;
    for (std::size_t i = 0; i < count; ++i) layers.push_back(std::make_unique<layer_audio>("empty", 0));
    return layers;
}

// Arguments: layers, threads.
void dispatch_empty_layers(benchmark::State& state) {
    run_like_a_host_audio_thread();
    const auto layers = empty_layers(static_cast<std::size_t>(state.range(0)));
    layer_dispatcher dispatcher(static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) render_block(dispatcher, layers);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(dispatch_empty_layers)
    ->ArgsProduct({{1, 8, 64, 512}, {1, 2, 4}})
    ->ArgNames({"layers", "threads"})
    ->UseRealTime();

// A fixed amount of arithmetic, the same on every thread: about 20 us on one core.
class busy_layer : public layer_audio {
public:
    explicit busy_layer(uint64_t rounds) : layer_audio("busy", 0), rounds_(rounds) {}
    void process_block(int32_t, dsp::sampler::render_buffers&) override {
        double x = 1.0;
        for (uint64_t i = 0; i < rounds_; ++i) x = std::sqrt(x + 1.5) * 1.0000001;
        benchmark::DoNotOptimize(x);
    }

private:
    uint64_t rounds_;
};

uint64_t rounds_for_20us() {
    static const uint64_t rounds = [] {
        busy_layer probe(200000);
        dsp::sampler::render_buffers scratch(256);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 5; ++i) probe.process_block(256, scratch);
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        return static_cast<uint64_t>(200000.0 * 5 * 20000.0 / ns);
    }();
    return rounds;
}

std::vector<std::unique_ptr<layer_audio>> busy_layers(std::size_t count) {
    std::vector<std::unique_ptr<layer_audio>> layers;
    for (std::size_t i = 0; i < count; ++i) layers.push_back(std::make_unique<busy_layer>(rounds_for_20us()));
    return layers;
}

double seconds_per_block(layer_dispatcher& dispatcher, const std::vector<std::unique_ptr<layer_audio>>& layers,
                         int blocks) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < blocks; ++i) render_block(dispatcher, layers);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / blocks;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// The speed-up of 64 busy layers on 2 and 4 threads against 1. One disturbance of a shared
// machine must not decide it: the three dispatchers run side by side in rounds, in a
// rotating order, each round gives one ratio per thread count from block times measured
// moments apart, and the counters are the medians over the rounds (with the lowest and
// highest ratio, to show the spread).
void dispatch_64_busy_layers(benchmark::State& state) {
    run_like_a_host_audio_thread();
    constexpr int rounds = 21;
    constexpr int blocks_per_turn = 10;
    const std::size_t threads[] = {1, 2, 4};
    const auto layers = busy_layers(64);
    std::vector<std::unique_ptr<layer_dispatcher>> dispatchers;
    for (std::size_t t : threads) {
        dispatchers.push_back(std::make_unique<layer_dispatcher>(t));
        render_block(*dispatchers.back(), layers); // the workers wake once before timing
    }
    std::vector<double> block_seconds[3];
    std::vector<double> speedups[3];
    for (auto _ : state) {
        for (auto& each : block_seconds) each.clear();
        for (auto& each : speedups) each.clear();
        for (int round = 0; round < rounds; ++round) {
            double seconds[3] = {};
            for (int turn = 0; turn < 3; ++turn) {
                const int which = (round + turn) % 3;
                seconds[which] = seconds_per_block(*dispatchers[which], layers, blocks_per_turn);
            }
            for (int which = 0; which < 3; ++which) {
                block_seconds[which].push_back(seconds[which]);
                speedups[which].push_back(seconds[0] / seconds[which]);
            }
        }
    }
    state.counters["us_per_layer_alone"] = median(block_seconds[0]) * 1e6 / 64.0;
    for (int which = 0; which < 3; ++which) {
        const std::string n = std::to_string(threads[which]);
        state.counters["block_ms_" + n] = median(block_seconds[which]) * 1e3;
        if (which == 0) continue;
        state.counters["speedup_" + n] = median(speedups[which]);
        state.counters["speedup_" + n + "_low"] = *std::min_element(speedups[which].begin(), speedups[which].end());
        state.counters["speedup_" + n + "_high"] = *std::max_element(speedups[which].begin(), speedups[which].end());
    }
}
BENCHMARK(dispatch_64_busy_layers)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
