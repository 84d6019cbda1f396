// The convolution reverb (pro edition) against the bare pair of three-stage convolvers it is
// built on, in the same run: stereo with a 3 s stereo impulse, and the 2 x 2 matrix of a
// four-channel 3 s impulse (four convolvers), host block 64 at 48 kHz, 10 s of noise. Counters:
//   cpu_pct     process CPU time per second of audio, in % of a core
//   worst_ms    the longest callback; budget_pct is it against the block's 1.333 ms
// and the preparation of a 6 s stereo impulse (copy, spectra, 81-slot state) beside the peer
// engine's set-up of the same impulse (configure and impulse data, partitions 64 to 8192).
// Compare the ratios cpu_pct(module) / cpu_pct(pair), not the absolute figures.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <zita-convolver.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "audio/tools/static_buffer_sample_source.h"
#include "fx/convolution/ir_staged_convolver.h"
#include "fx/convolution/pleatra_pro_dsp_fx_module.h"
#include "fx/core/real_fft.h"
#include "fx/core/render_buffers.h"

namespace {

using namespace dsp::sampler;

constexpr float rate = 48000.0f;
constexpr uint32_t block = 64;
constexpr uint64_t audio_frames = 10 * 48000;

std::vector<float> decaying_noise(uint64_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> h(n);
    for (uint64_t i = 0; i < n; ++i) h[i] = dist(rng) * float(std::exp(-6.9 * double(i) / double(n))) * 0.05f;
    return h;
}

struct generated {
    std::vector<std::vector<float>> channels;
    std::vector<float*> pointers;
    std::unique_ptr<audio::static_buffer_sample_source> source;
    generated(uint32_t count, uint64_t frames) {
        for (uint32_t c = 0; c < count; ++c) channels.push_back(decaying_noise(frames, 100 + c));
        for (auto& c : channels) pointers.push_back(c.data());
        source = std::make_unique<audio::static_buffer_sample_source>(pointers.data(), int64_t(frames), count, 0, rate);
    }
};

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// Runs the callback over the whole input, block by block, and reports CPU and the worst callback.
template <class F>
void measure(benchmark::State& state, F&& callback) {
    std::vector<std::vector<float>> io(2, decaying_noise(audio_frames, 7));
    double worst = 0, cpu = 0;
    for (auto _ : state) {
        const double cpu0 = cpu_seconds();
        for (uint64_t pos = 0; pos + block <= audio_frames; pos += block) {
            float* p[2] = {io[0].data() + pos, io[1].data() + pos};
            const auto t0 = std::chrono::steady_clock::now();
            callback(p);
            const auto t1 = std::chrono::steady_clock::now();
            worst = std::max(worst, std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
        cpu = cpu_seconds() - cpu0;
    }
    state.counters["cpu_pct"] = 100.0 * cpu / (double(audio_frames) / rate);
    state.counters["worst_ms"] = worst;
    state.counters["budget_pct"] = 100.0 * worst / (1000.0 * block / rate);
}

void BM_pair_stereo_3s(benchmark::State& state) {
    const generated impulse(2, uint64_t(3 * rate));
    real_fft fft;
    fft.init();
    memory::intrusive_ptr<ir_staged_data> data[2] = {
        new ir_staged_data(impulse.channels[0].data(), impulse.channels[0].size(), fft),
        new ir_staged_data(impulse.channels[1].data(), impulse.channels[1].size(), fft)};
    ir_staged_convolver conv[2] = {ir_staged_convolver(impulse.channels[0].size()),
                                   ir_staged_convolver(impulse.channels[0].size())};
    std::vector<float> out(block);
    measure(state, [&](float** p) {
        for (int c = 0; c < 2; ++c) {
            conv[c].process(p[c], out.data(), block, data[c].get(), fft);
            std::copy(out.begin(), out.end(), p[c]);
        }
    });
}

void module_case(benchmark::State& state, uint32_t impulse_channels, bool matrix) {
    const generated impulse(impulse_channels, uint64_t(3 * rate));
    pleatra_settings s;
    s.dry = 0.0f;
    s.option_bits = matrix ? uint32_t(pleatra_dsp_fx_module_base::bit_matrix) : 0u;
    // No thread of its own: the state is installed before the clock starts.
    pleatra_pro_dsp_fx_module m("", 0, 0, s, nullptr, false, nullptr, nullptr);
    m.set_sample_rate(rate);
    m.set_impulse(pleatra_source(impulse.source.get()), "generated");
    if (!m.is_ready()) {
        state.SkipWithError("the impulse was not prepared");
        return;
    }
    render_buffers ctx(block);
    measure(state, [&](float** p) { m.process_replacing(p, block, ctx); });
}

void BM_pleatra_pro_stereo_3s(benchmark::State& state) { module_case(state, 2, false); }
void BM_pleatra_pro_matrix_4ch_3s(benchmark::State& state) { module_case(state, 4, true); }

void BM_pleatra_prepare_6s_stereo(benchmark::State& state) {
    const generated impulse(2, uint64_t(6 * rate));
    real_fft fft;
    fft.init();
    pleatra_prepare_values v;
    v.impulse = pleatra_source(impulse.source.get());
    v.sample_rate = rate;
    for (auto _ : state) {
        pleatra_prepare_state prepared(v, fft);
        prepared.prepare();
        benchmark::DoNotOptimize(prepared.is_ready());
    }
}

void BM_peer_setup_6s_stereo(benchmark::State& state) {
    generated impulse(2, uint64_t(6 * rate)); // the peer takes its impulse data as non-const
    const auto length = uint32_t(impulse.channels[0].size());
    for (auto _ : state) {
        Convproc conv;
        conv.configure(2, 2, length, block, 64, 8192, 0.0f);
        for (uint32_t c = 0; c < 2; ++c) conv.impdata_create(c, c, 1, impulse.channels[c].data(), 0, int32_t(length));
        conv.cleanup();
    }
}

} // namespace

BENCHMARK(BM_pair_stereo_3s)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_pleatra_pro_stereo_3s)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_pleatra_pro_matrix_4ch_3s)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_pleatra_prepare_6s_stereo)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_peer_setup_6s_stereo)->Iterations(3)->Unit(benchmark::kMillisecond);
