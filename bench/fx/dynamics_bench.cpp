// The dynamics effects against a plain float biquad (transposed direct form II) run on the same
// stereo blocks in the same program. Items are channel-samples, so each figure reads as a ratio
// to the biquad's time per item. The compressor's table rebuild is timed per rebuild block
// beside the resting block.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "fx/core/audio_channel_info.h"
#include "fx/core/render_buffers.h"
#include "fx/dynamics/auto_compressor_dsp_fx_module.h"
#include "fx/dynamics/auto_gain_limiter_dsp_fx_module.h"
#include "fx/dynamics/compressor_dsp_fx_module.h"
#include "fx/dynamics/gate_dsp_fx_module.h"
#include "fx/dynamics/limiter_dsp_fx_module.h"
#include "noise_block.h"

namespace {

using namespace dsp::sampler;
using bench_fx::noise_block;

constexpr uint32_t block = 256;
constexpr int channels = 2;

// Stereo noise at a peak level; the blocks are refreshed from it before every pass so that
// the level stays where it was set.
struct stereo {
    explicit stereo(float peak) : source{noise_block(block, 7), noise_block(block, 11)} {
        for (auto& c : source)
            for (float& v : c) v *= 2 * peak;
        work = source;
        p[0] = work[0].data();
        p[1] = work[1].data();
    }
    void refresh() {
        work[0] = source[0];
        work[1] = source[1];
    }
    std::array<std::vector<float>, 2> source, work;
    float* p[2];
};

void items(benchmark::State& state) { state.SetItemsProcessed(int64_t(state.iterations()) * block * channels); }

// The reference: one biquad per channel, coefficients fixed.
void biquad_tdf2(benchmark::State& state) {
    stereo x(0.5f);
    const float b0 = 1.05f, b1 = -1.9f, b2 = 0.86f, a1 = -1.9f, a2 = 0.91f;
    float s[2][2] = {};
    for (auto _ : state) {
        x.refresh();
        for (int c = 0; c < channels; ++c) {
            float* v = x.p[c];
            float s1 = s[c][0], s2 = s[c][1];
            for (uint32_t i = 0; i < block; ++i) {
                const float in = v[i];
                const float y = b0 * in + s1;
                s1 = b1 * in - a1 * y + s2;
                s2 = b2 * in - a2 * y;
                v[i] = y * 0.999f;
            }
            s[c][0] = s1;
            s[c][1] = s2;
        }
        benchmark::DoNotOptimize(x.p[0]);
    }
    items(state);
}
BENCHMARK(biquad_tdf2);

void run(benchmark::State& state, dsp_fx_module& m, float peak) {
    m.set_channel_info(audio_channel_info::from_channel_count(channels));
    m.set_sample_rate(44100);
    render_buffers ctx(block);
    stereo x(peak);
    for (int warm = 0; warm < 100; ++warm) {
        x.refresh();
        m.process_replacing(x.p, block, ctx);
    }
    for (auto _ : state) {
        x.refresh();
        m.process_replacing(x.p, block, ctx);
        benchmark::DoNotOptimize(x.p[0]);
    }
    items(state);
}

void compressor(benchmark::State& state) {
    compressor_dsp_fx_module m("", 0, 0);
    run(state, m, 0.5f);
}
BENCHMARK(compressor);

// A block that rebuilds the table first (a knee change), to compare with 64 resting blocks.
void compressor_rebuild(benchmark::State& state) {
    compressor_dsp_fx_module m("", 0, 0);
    m.set_channel_info(audio_channel_info::from_channel_count(channels));
    render_buffers ctx(block);
    stereo x(0.5f);
    bool up = false;
    for (auto _ : state) {
        m.set_parameter(6, (up = !up) ? 0.9f : 0.1f);
        x.refresh();
        m.process_replacing(x.p, block, ctx);
        benchmark::DoNotOptimize(x.p[0]);
    }
    items(state);
}
BENCHMARK(compressor_rebuild);

void auto_compressor(benchmark::State& state) {
    auto_compressor_dsp_fx_module m("", 0, 0);
    run(state, m, 0.5f);
}
BENCHMARK(auto_compressor);

// range(0): the noise's peak in dB over the threshold (-10: below it).
void limiter(benchmark::State& state) {
    const float threshold_db = -12;
    limiter_dsp_fx_module m("", 0, 0, limiter_settings{0, threshold_db, 5, 120, -0.3f});
    run(state, m, float(std::exp2((threshold_db + float(state.range(0))) / 6.0f)));
}
BENCHMARK(limiter)->Arg(-10)->Arg(12);

// range(0): 1 rebuilds the table at every block.
void auto_gain_limiter(benchmark::State& state) {
    auto_gain_limiter_dsp_fx_module m("", 0, 0, auto_gain_limiter_settings{0, -9, 100, 50});
    m.set_rebuild_every_block(state.range(0) != 0);
    run(state, m, 0.5f);
}
BENCHMARK(auto_gain_limiter)->Arg(0)->Arg(1);

void gate(benchmark::State& state) {
    gate_dsp_fx_module m("", 0, 0);
    run(state, m, 0.5f);
}
BENCHMARK(gate);

} // namespace
