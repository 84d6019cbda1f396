// The mixer pass of a large project: 64 stereo layer channels into 8 buses into the first
// stereo output, at a block of 256 frames, in ns per channel-frame. The reference is a plain
// loop that adds every channel's two buffers into its target once, the least any mixer does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

#include "engine/mixer/mixer.h"

namespace {

constexpr int32_t block = 256;
constexpr int32_t layers = 64;
constexpr int32_t buses = 8;
constexpr int32_t channels = layers + buses;

// 64 stereo layer channels into 8 stereo buses into the first stereo output, with mono
// outputs as asked; every block each layer writes its constant input.
struct mixer_rig {
    explicit mixer_rig(int32_t mono_outputs) : m(1, mono_outputs, false, 0) {
        m.rebuild_outputs();
        m.set_block_size(block);
        std::vector<int32_t> bus_ids;
        for (int32_t b = 0; b < buses; ++b) bus_ids.push_back(m.add_bus(dsp::sampler::audio_channel_info(1)));
        for (int32_t l = 0; l < layers; ++l) {
            const int32_t id = m.add_channel(std::make_unique<dsp::mixer::channel>(
                dsp::mixer::channel::kind_layer, dsp::mixer::channel::keys{0, l + 1, 0}, 1, 1,
                "A layer " + std::to_string(l + 1), dsp::sampler::audio_channel_info(1)));
            dsp::mixer::channel* c = m.find_channel(id);
            c->set_route(dsp::mixer::channel::route_to_channel, bus_ids[std::size_t(l % buses)]);
            layer_channels.push_back(c);
        }
    }
    void run_block() {
        m.begin_block(outputs);
        for (dsp::mixer::channel* c : layer_channels)
            c->write_input(source, c->get_configuration(), block, {1.0f, 1.0f}, {0.0f, 0.0f});
        m.process(block);
        benchmark::DoNotOptimize(out[0].data());
    }

    dsp::mixer::mixer m;
    std::vector<dsp::mixer::channel*> layer_channels;
    std::vector<float> left = std::vector<float>(block, 0.25f), right = std::vector<float>(block, -0.25f);
    const float* source[2] = {left.data(), right.data()};
    std::vector<float> out[3] = {std::vector<float>(block), std::vector<float>(block), std::vector<float>(block)};
    float* outputs[3] = {out[0].data(), out[1].data(), out[2].data()};
};

// The rig's blocks, one after the other, as time per channel-frame.
template <class Rig>
void run_blocks(benchmark::State& state, Rig& rig) {
    for (auto _ : state) rig.run_block();
    state.SetItemsProcessed(state.iterations() * channels * block);
    state.counters["ns_per_channel_frame"] =
        benchmark::Counter(double(state.iterations()) * channels * block,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MixerPass(benchmark::State& state) {
    mixer_rig rig(0);
    run_blocks(state, rig);
}
BENCHMARK(BM_MixerPass);

// The same pass while another thread adds a bus and removes it again every 2 ms, each fed by
// a send of a layer (argument 1), and without the edits (argument 0) for the machine's own
// noise: the worst block and the 99.99th percentile in ms, and the worst against the budget of
// a 256-frame block at 44.1 kHz (5.8 ms). Edits make and free their channels outside the mixer
// lock; the block waits for no more than their pointer swaps.
void BM_MixerWorstBlockWhileBusesComeAndGo(benchmark::State& state) {
    const bool edits = state.range(0) != 0;
    mixer_rig rig(1);
    dsp::mixer::channel* sending = rig.layer_channels.front();
    std::atomic<bool> done{false};
    std::thread editor([&] {
        using hold = dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock>;
        while (!done.load()) {
            if (!edits) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            const int32_t bus = rig.m.add_bus(dsp::sampler::audio_channel_info(0));
            {
                hold h(rig.m.get_lock());
                dsp::sampler::smoothed_volume_init(sending->get_send(0), bus, 0, -6.0f);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            {
                hold h(rig.m.get_lock());
                dsp::sampler::smoothed_volume_init(sending->get_send(0), 0, 0, 0.0f);
            }
            rig.m.remove_unused_buses({});
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::vector<double> times;
    times.reserve(1 << 22);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        rig.run_block();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (times.size() < times.capacity()) times.push_back(ms);
    }
    done = true;
    editor.join();
    std::sort(times.begin(), times.end());
    const double budget = 1000.0 * block / 44100.0;
    const double worst = times.empty() ? 0.0 : times.back();
    state.counters["worst_block_ms"] = worst;
    state.counters["p9999_ms"] = times.empty() ? 0.0 : times[std::size_t(double(times.size() - 1) * 0.9999)];
    state.counters["worst_of_budget"] = worst / budget;
}
BENCHMARK(BM_MixerWorstBlockWhileBusesComeAndGo)->Arg(0)->Arg(1)->MinTime(10.0)->UseRealTime();

// Every channel's two buffers added into its target: the layers' copy in, the layers into
// the buses, the buses into the output.
// Out of line and starting a cache line of its own: its loop then sits where its own code puts
// it, whatever the code around it. Inlined, the loop moved with every change to the mixer's
// inline functions and ran half as fast again where it crossed a 64-byte line.
[[gnu::noinline, gnu::aligned(64)]] void add_every_channel(std::vector<std::vector<float>>& buffers) {
    for (int32_t c = 0; c < channels; ++c) {
        const std::size_t target = c < layers ? std::size_t(layers + c % buses) : std::size_t(channels);
        for (std::size_t side = 0; side < 2; ++side) {
            float* to = buffers[2 * target + side].data();
            const float* from = buffers[2 * std::size_t(c) + side].data();
            for (int32_t f = 0; f < block; ++f) to[f] += from[f];
        }
    }
}

struct plain_add_rig {
    std::vector<std::vector<float>> buffers =
        std::vector<std::vector<float>>(std::size_t(2 * (channels + 1)), std::vector<float>(block, 0.25f));
    void run_block() {
        add_every_channel(buffers);
        benchmark::DoNotOptimize(buffers.data());
        benchmark::ClobberMemory();
    }
};

void BM_PlainAddReference(benchmark::State& state) {
    plain_add_rig rig;
    run_blocks(state, rig);
}
BENCHMARK(BM_PlainAddReference);

// The two above block by block in turn, so that both meet the same machine: the mixer's time
// over the plain add's, the figure to report.
void BM_MixerOverPlainAdd(benchmark::State& state) {
    mixer_rig mixing(0);
    plain_add_rig adding;
    double mixer_ns = 0.0, plain_ns = 0.0;
    for (auto _ : state) {
        const auto a = std::chrono::steady_clock::now();
        mixing.run_block();
        const auto b = std::chrono::steady_clock::now();
        adding.run_block();
        const auto c = std::chrono::steady_clock::now();
        mixer_ns += std::chrono::duration<double, std::nano>(b - a).count();
        plain_ns += std::chrono::duration<double, std::nano>(c - b).count();
    }
    state.counters["mixer_ns"] = mixer_ns / double(state.iterations());
    state.counters["plain_add_ns"] = plain_ns / double(state.iterations());
    state.counters["ratio"] = mixer_ns / plain_ns;
}
BENCHMARK(BM_MixerOverPlainAdd);

// The same in turns of 64 blocks each, timed in wall and in the thread's CPU time (whose clock
// costs a system call, too much to read around every block): the time the machine's other
// work takes the processor away is then left out of the CPU ratio.
void BM_MixerOverPlainAddInTurns(benchmark::State& state) {
    constexpr int32_t turn = 64;
    mixer_rig mixing(0);
    plain_add_rig adding;
    const auto cpu_ns = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
    };
    double mixer_wall = 0.0, plain_wall = 0.0, mixer_cpu = 0.0, plain_cpu = 0.0;
    for (auto _ : state) {
        const auto a = std::chrono::steady_clock::now();
        const double ca = cpu_ns();
        for (int32_t i = 0; i < turn; ++i) mixing.run_block();
        const auto b = std::chrono::steady_clock::now();
        const double cb = cpu_ns();
        for (int32_t i = 0; i < turn; ++i) adding.run_block();
        const auto c = std::chrono::steady_clock::now();
        const double cc = cpu_ns();
        mixer_wall += std::chrono::duration<double, std::nano>(b - a).count();
        plain_wall += std::chrono::duration<double, std::nano>(c - b).count();
        mixer_cpu += cb - ca;
        plain_cpu += cc - cb;
    }
    const double blocks = double(state.iterations()) * turn;
    state.counters["mixer_ns"] = mixer_wall / blocks;
    state.counters["plain_add_ns"] = plain_wall / blocks;
    state.counters["ratio_wall"] = mixer_wall / plain_wall;
    state.counters["ratio_cpu"] = mixer_cpu / plain_cpu;
}
BENCHMARK(BM_MixerOverPlainAddInTurns);

} // namespace
