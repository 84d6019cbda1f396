// The three-stage convolver and the short-impulse unit against a peer engine (zita-convolver,
// quantum 64, partitions 64 to 8192, processing synchronously) on the same generated input
// (20 s of noise at 48 kHz) and impulses (exponentially decaying noise, normalised), host
// block 64. Each case runs the whole input once and reports:
//   cpu_pct      process CPU time of all threads (getrusage) per second of audio, in % of a core
//   worst_ms     the longest callback; budget_pct is it against the block's 1.333 ms
//   p99_ms       the 99th-percentile callback
//   latency      the delay (frames) at which the output matches the double-precision reference
//   error        the largest difference from that reference over a short stretch, relative to its peak
// The reverb's impulse change: the block in which the pro module installs a prepared state of a
// 3 s stereo impulse (a pointer swap, the crossfade's start) against its steady blocks in the
// same run, at 64 frames and 48 kHz:
//   install_median_ms, install_worst_ms  over 40 installs; install_budget_pct is the median
//                against the block's 1.333 ms (the target is under 25 %)
//   steady_median_ms  a block without an install; fade_worst_ms the worst of the crossfade's
//                blocks, which run both states
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <zita-convolver.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "audio/tools/static_buffer_sample_source.h"
#include "fx/convolution/ir_spectrum.h"
#include "fx/convolution/ir_staged_convolver.h"
#include "fx/convolution/pleatra_pro_dsp_fx_module.h"
#include "fx/convolution/small_ir_channel.h"
#include "fx/convolution/pleatra_state_slot.h"
#include "fx/core/real_fft.h"
#include "fx/core/render_buffers.h"

namespace {

using namespace dsp::sampler;

constexpr uint64_t rate = 48000;
constexpr uint64_t block = 64;
constexpr uint64_t audio_frames = 20 * rate;

std::vector<float> noise(uint64_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> x(n);
    for (float& v : x) v = dist(rng);
    return x;
}

std::vector<float> impulse(uint64_t n, uint32_t seed) {
    std::vector<float> h = noise(n, seed);
    double energy = 0;
    for (uint64_t i = 0; i < n; ++i) {
        h[i] *= float(std::exp(-6.9 * double(i) / double(n)));  // −60 dB at the end
        energy += double(h[i]) * h[i];
    }
    const float scale = float(1.0 / std::sqrt(energy));
    for (float& v : h) v *= scale;
    return h;
}

const std::vector<float>& input(int channel) {
    static const std::vector<float> x[2] = {noise(audio_frames, 1), noise(audio_frames, 2)};
    return x[channel];
}

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// Keeps a stretch of channel 0's output for the error check.
constexpr uint64_t check_start = 2 * rate;
constexpr uint64_t check_frames = 256;
constexpr uint64_t check_lead = 256;  // room for the latency

struct measurement {
    double cpu = 0;
    std::vector<double> callbacks;
    std::vector<float> stretch = std::vector<float>(check_frames + check_lead);

    template <class F>
    void run(uint64_t channels, F&& callback) {
        callbacks.clear();
        callbacks.reserve(audio_frames / block);
        std::vector<std::vector<float>> out(channels, std::vector<float>(block));
        input(0);  // generated before the clock starts
        const double cpu0 = cpu_seconds();
        for (uint64_t pos = 0; pos + block <= audio_frames; pos += block) {
            const auto t0 = std::chrono::steady_clock::now();
            callback(pos, out);
            const auto t1 = std::chrono::steady_clock::now();
            callbacks.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            for (uint64_t i = 0; i < block; ++i) {
                const uint64_t t = pos + i;
                if (t >= check_start && t < check_start + check_frames + check_lead) stretch[t - check_start] = out[0][i];
            }
        }
        cpu = cpu_seconds() - cpu0;
    }

    void report(benchmark::State& state, const std::vector<float>& h) {
        std::vector<double> sorted(callbacks);
        std::sort(sorted.begin(), sorted.end());
        state.counters["cpu_pct"] = 100.0 * cpu / (double(audio_frames) / rate);
        state.counters["worst_ms"] = sorted.back();
        state.counters["budget_pct"] = 100.0 * sorted.back() / (1000.0 * block / rate);
        state.counters["p99_ms"] = sorted[sorted.size() * 99 / 100];
        // Reference over the stretch, in double, and the delay that fits it best.
        const auto& x = input(0);
        std::vector<double> want(check_frames + check_lead);
        double peak = 0;
        for (uint64_t i = 0; i < want.size(); ++i) {
            const uint64_t t = check_start + i;
            double y = 0;
            for (uint64_t m = 0; m < h.size() && m <= t; ++m) y += double(h[m]) * x[t - m];
            want[i] = y;
            peak = std::max(peak, std::abs(y));
        }
        double best = 1e30;
        uint64_t best_delay = 0;
        for (uint64_t d : {uint64_t(0), uint64_t(64), uint64_t(128), uint64_t(256)}) {
            double e = 0;
            for (uint64_t i = 0; i < check_frames; ++i) e = std::max(e, std::abs(double(stretch[i + d]) - want[i]));
            if (e < best) best = e, best_delay = d;
        }
        state.counters["latency"] = double(best_delay);
        state.counters["error"] = best / peak;
    }
};

// The peer, stereo or mono, left to left and right to right.
void peer_case(benchmark::State& state, uint64_t length, uint64_t channels) {
    std::vector<std::vector<float>> h;
    for (uint64_t c = 0; c < channels; ++c) h.push_back(impulse(length, 100 + uint32_t(c)));
    measurement m;
    for (auto _ : state) {
        Convproc conv;
        conv.configure(uint32_t(channels), uint32_t(channels), uint32_t(length), block, 64, 8192, 0.0f);
        for (uint64_t c = 0; c < channels; ++c)
            conv.impdata_create(uint32_t(c), uint32_t(c), 1, h[c].data(), 0, int32_t(length));
        if (conv.start_process(0, SCHED_OTHER) != 0) {
            state.SkipWithError("the peer engine did not start");
            return;
        }
        m.run(channels, [&](uint64_t pos, std::vector<std::vector<float>>& out) {
            for (uint64_t c = 0; c < channels; ++c)
                std::memcpy(conv.inpdata(uint32_t(c)), input(int(c)).data() + pos, block * sizeof(float));
            conv.process(true);
            for (uint64_t c = 0; c < channels; ++c)
                std::memcpy(out[c].data(), conv.outdata(uint32_t(c)), block * sizeof(float));
        });
        conv.stop_process();
        while (!conv.check_stop()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        conv.cleanup();
    }
    m.report(state, h[0]);
}

void staged_case(benchmark::State& state, uint64_t length) {
    real_fft fft;
    fft.init();
    std::vector<std::vector<float>> h;
    std::vector<memory::intrusive_ptr<ir_staged_data>> data;
    for (uint64_t c = 0; c < 2; ++c) {
        h.push_back(impulse(length, 100 + uint32_t(c)));
        data.emplace_back(new ir_staged_data(h[c].data(), length, fft));
    }
    measurement m;
    for (auto _ : state) {
        ir_staged_convolver conv[2] = {ir_staged_convolver(length), ir_staged_convolver(length)};
        m.run(2, [&](uint64_t pos, std::vector<std::vector<float>>& out) {
            for (uint64_t c = 0; c < 2; ++c)
                conv[c].process(input(int(c)).data() + pos, out[c].data(), block, data[c].get(), fft);
        });
    }
    m.report(state, h[0]);
}

// The short-impulse unit, prepared for the impulse's own length (uniform partitions of 128).
void unit_case(benchmark::State& state, uint64_t length, uint64_t channels) {
    std::vector<std::vector<float>> h;
    for (uint64_t c = 0; c < channels; ++c) h.push_back(impulse(length, 100 + uint32_t(c)));
    measurement m;
    for (auto _ : state) {
        std::vector<std::unique_ptr<small_ir_channel>> units;
        std::vector<memory::intrusive_ptr<ir_spectrum>> spectra;
        for (uint64_t c = 0; c < channels; ++c) {
            units.push_back(std::make_unique<small_ir_channel>());
            units[c]->prepare(length);
            spectra.emplace_back(new ir_spectrum(h[c].data(), length, units[c]->fft(), 128));
        }
        m.run(channels, [&](uint64_t pos, std::vector<std::vector<float>>& out) {
            for (uint64_t c = 0; c < channels; ++c)
                units[c]->process(input(int(c)).data() + pos, out[c].data(), block, spectra[c].get(), 1.0f, 1.0f);
        });
    }
    m.report(state, h[0]);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void BM_pleatra_install_block(benchmark::State& state) {
    constexpr uint64_t frames = 3 * rate;
    std::vector<std::vector<float>> h = {impulse(frames, 100), impulse(frames, 101)};
    std::vector<float*> pointers = {h[0].data(), h[1].data()};
    audio::static_buffer_sample_source source(pointers.data(), int64_t(frames), 2, 0, float(rate));
    std::vector<double> installs, steady;
    double fade_worst = 0;
    for (auto _ : state) {
        auto m = pleatra_pro_dsp_fx_module::create_insert(nullptr, nullptr);
        m->set_sample_rate(float(rate));
        m->set_impulse(pleatra_source(&source), "generated");
        render_buffers ctx(block);
        std::vector<std::vector<float>> io(2, std::vector<float>(block));
        uint64_t pos = 0;
        auto timed_block = [&] {
            for (uint64_t c = 0; c < 2; ++c) std::copy_n(input(int(c)).begin() + int64_t(pos), block, io[c].begin());
            pos = (pos + block) % (audio_frames - block);
            float* p[2] = {io[0].data(), io[1].data()};
            const auto t0 = std::chrono::steady_clock::now();
            m->process_replacing(p, uint32_t(block), ctx);
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        };
        while (!m->is_ready()) {
            timed_block();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (int i = 0; i < 40; ++i) {
            m->set_size_normalized(i % 2 ? 1.0f : 0.995f);
            // The state is ready before the block that installs it.
            while (!m->get_handover().has_pending()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            installs.push_back(timed_block());
            const uint64_t fade = (pleatra_state_slot::fade_delay + pleatra_state_slot::fade_frames) / block;
            for (uint64_t b = 0; b < fade; ++b) fade_worst = std::max(fade_worst, timed_block());
            for (int b = 0; b < 8; ++b) steady.push_back(timed_block());
        }
    }
    const double budget = 1000.0 * double(block) / double(rate);
    state.counters["install_median_ms"] = median(installs);
    state.counters["install_worst_ms"] = installs.empty() ? 0.0 : *std::max_element(installs.begin(), installs.end());
    state.counters["install_budget_pct"] = 100.0 * median(installs) / budget;
    state.counters["steady_median_ms"] = median(steady);
    state.counters["fade_worst_ms"] = fade_worst;
    state.counters["installs"] = double(installs.size());
}

void BM_staged_stereo(benchmark::State& state) { staged_case(state, uint64_t(state.range(0)) * rate); }
void BM_peer_stereo(benchmark::State& state) { peer_case(state, uint64_t(state.range(0)) * rate, 2); }
void BM_unit_mono(benchmark::State& state) { unit_case(state, uint64_t(state.range(0)), 1); }
void BM_peer_mono(benchmark::State& state) { peer_case(state, uint64_t(state.range(0)), 1); }
// What the three stages save: the 1 s impulse in uniform partitions of 128.
void BM_unit_uniform_stereo_1s(benchmark::State& state) { unit_case(state, rate, 2); }

} // namespace

BENCHMARK(BM_staged_stereo)->ArgName("seconds")->Arg(1)->Arg(3)->Arg(6)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_peer_stereo)->ArgName("seconds")->Arg(1)->Arg(3)->Arg(6)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_unit_mono)->ArgName("frames")->Arg(256)->Arg(1024)->Arg(4096)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_peer_mono)->ArgName("frames")->Arg(256)->Arg(1024)->Arg(4096)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_unit_uniform_stereo_1s)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_pleatra_install_block)->Iterations(1)->Unit(benchmark::kMillisecond);
