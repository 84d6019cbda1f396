// The utility effects against references run on the same blocks in the same program: a
// resting volume against copying the block, a constant volume against scaling it, the
// panorama (items: stereo frames) and the level meter pro (items: channel-samples) against a
// plain float biquad (items: samples of its one channel). Read each figure as a ratio.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "audio/tools/block_operations.h"
#include "biquad_reference.h"
#include "fx/core/render_buffers.h"
#include "fx/utility/level_meter_pro_dsp_fx_module.h"
#include "fx/utility/panorama_dsp_fx_module.h"
#include "fx/utility/positioner_dsp_fx_module.h"
#include "fx/utility/volume_dsp_fx_module.h"
#include "noise_block.h"

namespace {

constexpr uint32_t block = 256;

using bench_fx::noise_block;

// Blocks processed in place over and over shrink towards denormal numbers; flushing them to
// zero, as hosts do, keeps every figure about the arithmetic.
struct flush_denormals {
    flush_denormals() {
#if defined(__SSE__)
        _mm_setcsr(_mm_getcsr() | 0x8040);
#endif
    }
};
const flush_denormals k_flush;

struct stereo {
    std::vector<float> left = noise_block(block, 7);
    std::vector<float> right = noise_block(block, 11);
    float* p[2] = {left.data(), right.data()};
};

void biquad_tdf2(benchmark::State& state) { bench_fx::biquad_tdf2(state, block); }
BENCHMARK(biquad_tdf2);

// range(0): frames.
void copy_channels(benchmark::State& state) {
    const auto frames = uint32_t(state.range(0));
    std::vector<float> l(frames, 0.25f), r(frames, -0.25f), lo(frames), ro(frames);
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {lo.data(), ro.data()};
    for (auto _ : state) {
        Audio::tools::copy_channels(out, in, frames, 2);
        benchmark::DoNotOptimize(lo.data());
        benchmark::DoNotOptimize(ro.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * frames);
}
BENCHMARK(copy_channels)->Arg(block)->Arg(2048);

// The floor of any effect: one call of an empty process_replacing through the base class,
// as the chain makes it.
void empty_effect(benchmark::State& state) {
    std::unique_ptr<dsp::sampler::dsp_fx_module> owner =
        std::make_unique<dsp::sampler::positioner_dsp_fx_module>("positioner", 0, 0, 0.0f, 0.0f);
    dsp::sampler::dsp_fx_module* m = owner.get();
    benchmark::DoNotOptimize(m); // the type is not known at the call
    dsp::sampler::render_buffers ctx(block);
    stereo x;
    for (auto _ : state) {
        m->process_replacing(x.p, block, ctx);
        benchmark::DoNotOptimize(x.left.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * block);
}
BENCHMARK(empty_effect);

void scale(benchmark::State& state) {
    stereo x;
    float g = 1.0001f;
    for (auto _ : state) {
        Audio::tools::scale(x.left.data(), block, g);
        Audio::tools::scale(x.right.data(), block, g);
        g = 2.0f - g; // stays near 1
        benchmark::DoNotOptimize(x.left.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * block);
}
BENCHMARK(scale);

// range(0): the volume in dB (0 rests and leaves the block alone); range(1): frames.
void volume(benchmark::State& state) {
    const auto frames = uint32_t(state.range(1));
    std::unique_ptr<dsp::sampler::dsp_fx_module> owner =
        std::make_unique<dsp::sampler::volume_dsp_fx_module>("volume", 0, 2, float(state.range(0)));
    dsp::sampler::dsp_fx_module* m = owner.get();
    benchmark::DoNotOptimize(m);
    dsp::sampler::render_buffers ctx(frames);
    std::vector<float> l = noise_block(frames, 7), r = noise_block(frames, 11);
    float* p[2] = {l.data(), r.data()};
    for (auto _ : state) {
        m->process_replacing(p, frames, ctx);
        benchmark::DoNotOptimize(l.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * frames);
}
BENCHMARK(volume)->Args({0, block})->Args({0, 2048})->Args({-6, block});

// range(0): the LFO's amount in %, 0 for none.
void panorama(benchmark::State& state) {
    dsp::sampler::panorama_dsp_fx_module m("panorama", 0, 2, 15, 1, 0.0f, 100.0f, float(state.range(0)), 1.0f,
                                           nullptr);
    dsp::sampler::render_buffers ctx(block);
    stereo x;
    for (auto _ : state) {
        m.process_replacing(x.p, block, ctx);
        benchmark::DoNotOptimize(x.left.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * block);
}
BENCHMARK(panorama)->Arg(0)->Arg(50);

void level_meter_pro(benchmark::State& state) {
    dsp::sampler::level_meter_pro_dsp_fx_module m("level meter pro", 0, 2);
    dsp::sampler::render_buffers ctx(block);
    stereo x;
    for (auto _ : state) {
        m.process_replacing(x.p, block, ctx);
        benchmark::DoNotOptimize(x.left.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * block * 2);
}
BENCHMARK(level_meter_pro);

} // namespace
