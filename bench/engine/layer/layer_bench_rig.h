#pragma once
// What the layer benchmarks share: a project with one layer, rendered on one dispatcher thread
// into one stereo output at 44.1 kHz in blocks of 256 frames (or the host block size given);
// looped zones for it; and the block clock, which keeps each block's wall and thread CPU time
// and turns them into figures against the block's budget (256 / 44100 s = 5.8 ms). The machine is shared, so CPU time is
// the figure to compare; wall time shows what a host would have seen.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_locks.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/multi.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"
#include "voice/voice.h"
#include "voice/zone.h"

namespace layer_bench {

constexpr int32_t block = 256;
constexpr double rate = 44100.0;
constexpr double budget_ns = double(block) / rate * 1e9;

struct one_layer_project {
    explicit one_layer_project(const char* name, int32_t frames = block) : frames(frames), host(2 * size_t(frames), 0.0f) {
        sampler_engine_settings settings;
        settings.stereo_outputs = 1;
        settings.cpu_cores_to_use = 1;
        p = std::make_unique<project>(project::values{}, settings, dsp::sampler::multi_host_objects{});
        p->get_mixer().rebuild_outputs();
        p->set_block_size(frames);
        auto set = std::make_unique<dsp::sampler::multi>(dsp::sampler::multi_host_objects{});
        auto made = std::make_unique<dsp::sampler::layer_audio>(name, 0);
        layer = made.get();
        set->append_layer(std::move(made));
        p->append_multi(std::move(set));
        outputs[0] = host.data();
        outputs[1] = host.data() + frames;
    }
    ~one_layer_project() { p.reset(); }
    one_layer_project(const one_layer_project&) = delete;
    one_layer_project& operator=(const one_layer_project&) = delete;

    void process() { p->process(outputs, frames); }
    int32_t sounding() const { return layer->get_voices().count_active(); }

    // The default section, for set-up under the layer lock.
    dsp::sampler::keygroup& section() { return *layer->get_default_section(); }
    dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold() {
        return dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock>(layer->get_layer_lock());
    }

    // A zone playing source from its root key over [low, high], looping [loop_start, loop_end)
    // forward for as long as the note is held. Under the layer lock.
    void add_looped_zone(audio::audio_sample_source* source, const std::string& name, int32_t root, int32_t low,
                         int32_t high, int32_t loop_start, int32_t loop_end) {
        dsp::sampler::zone_settings z;
        z.root_key = root;
        z.key_low = low;
        z.key_high = high;
        z.play_mode = dsp::sampler::zone::play_loop_forward;
        dsp::sampler::zone_sample part(source, nullptr, name);
        part.set_loop(audio::loop_region(1, loop_start, loop_end, 0, 0));
        layer->add_zone(dsp::sampler::zone(z, part));
    }

    int32_t frames;
    std::vector<float> host;
    float* outputs[2] = {};
    std::unique_ptr<project> p;
    dsp::sampler::layer_audio* layer = nullptr;
};

inline double thread_cpu_ns() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// Each block's time and the voices it played.
class block_clock {
public:
    explicit block_clock(int32_t frames = block) : frames_(frames), budget_ns_(double(frames) / rate * 1e9) {}

    template <class Block>
    void time(Block&& render) {
        const double cpu0 = thread_cpu_ns();
        const auto t0 = std::chrono::steady_clock::now();
        render();
        const auto t1 = std::chrono::steady_clock::now();
        const double cpu1 = thread_cpu_ns();
        wall_.push_back(double(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count()));
        cpu_.push_back(cpu1 - cpu0);
    }
    // The voices that sounded in the last block timed.
    void count_voices(double voices) {
        voice_samples_ += voices * frames_;
        peak_voices_ = std::max(peak_voices_, voices);
    }
    void reserve(std::size_t blocks) {
        wall_.reserve(blocks);
        cpu_.reserve(blocks);
    }

    // mean, worst and 99th-percentile block as a share of the budget (CPU time, and wall time
    // as "wall_..."), blocks over the budget; with voices counted also the cost per
    // voice-sample and the mean and peak voices.
    void report(benchmark::State& state) const {
        put(state, cpu_, "");
        put(state, wall_, "wall_");
        state.counters["blocks"] = double(cpu_.size());
        if (voice_samples_ <= 0.0) return;
        state.counters["mean_voices"] = voice_samples_ / (double(std::max<std::size_t>(cpu_.size(), 1)) * frames_);
        state.counters["peak_voices"] = peak_voices_;
    }

    double mean_cpu_ns() const { return total(cpu_) / double(std::max<std::size_t>(cpu_.size(), 1)); }

private:
    static double total(const std::vector<double>& ns) {
        double sum = 0.0;
        for (double v : ns) sum += v;
        return sum;
    }
    void put(benchmark::State& state, const std::vector<double>& ns, const std::string& prefix) const {
        if (ns.empty()) return;
        std::vector<double> sorted = ns;
        std::sort(sorted.begin(), sorted.end());
        const double sum = total(ns);
        state.counters[prefix + "mean_pct_budget"] = 100.0 * sum / double(ns.size()) / budget_ns_;
        state.counters[prefix + "worst_pct_budget"] = 100.0 * sorted.back() / budget_ns_;
        state.counters[prefix + "p99_pct_budget"] = 100.0 * sorted[std::size_t(double(sorted.size() - 1) * 0.99)] / budget_ns_;
        state.counters[prefix + "blocks_over_budget"] =
            double(sorted.end() - std::upper_bound(sorted.begin(), sorted.end(), budget_ns_));
        if (voice_samples_ > 0.0) state.counters[prefix + "ns_per_voice_sample"] = sum / voice_samples_;
    }

    int32_t frames_;
    double budget_ns_;
    std::vector<double> wall_, cpu_;
    double voice_samples_ = 0.0;
    double peak_voices_ = 0.0;
};

} // namespace layer_bench
