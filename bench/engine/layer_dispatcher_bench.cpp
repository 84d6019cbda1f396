// The layer dispatcher: what one block costs besides the layers' own work, and how much
// faster fixed work gets on more threads (the ratio against one thread, measured in the same
// run).
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/layer_audio.h"
#include "engine/layer_dispatcher.h"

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

// Argument: threads. Counter speedup: one thread's block time over this one's.
void dispatch_64_busy_layers(benchmark::State& state) {
    run_like_a_host_audio_thread();
    const auto layers = busy_layers(64);
    double reference = 0.0;
    {
        layer_dispatcher alone(1);
        render_block(alone, layers);
        reference = seconds_per_block(alone, layers, 50);
    }
    layer_dispatcher dispatcher(static_cast<std::size_t>(state.range(0)));
    render_block(dispatcher, layers);
    double measured = 0.0;
    int64_t blocks = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        render_block(dispatcher, layers);
        measured += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++blocks;
    }
    state.counters["speedup"] = reference / (measured / static_cast<double>(blocks));
    state.counters["us_per_layer_alone"] = reference * 1e6 / 64.0;
}
BENCHMARK(dispatch_64_busy_layers)->Arg(1)->Arg(2)->Arg(4)->ArgName("threads")->UseRealTime();

} // namespace
