// Every family of the resampling read kernels reading a looped sample from in-memory pages, in
// blocks of 512 outputs, at steps 1.0, 0.5, 1.37 and 2.0 (a few also from samples of 16-bit
// origin, which take a faster path); beside them a plain linear interpolation over one float
// array with the same arithmetic, the reference for the figures (ns per output frame: the
// ns_per_frame counter).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "audio/tools/static_buffer_sample_source.h"
#include "voice/memory_sample.h"
#include "voice/resample_kernels.h"

namespace {

namespace k = dsp::Iterators;

using bench_sample::frames;
constexpr int64_t block = 512;
constexpr double steps[] = {1.0, 0.5, 1.37, 2.0};

bench_sample::memory_pages& sample() {
    static bench_sample::memory_pages pages(2);
    return pages;
}
bench_sample::memory_pages& sample_16_bit() {
    static bench_sample::memory_pages pages(2, true);
    return pages;
}

struct buffers {
    std::vector<float> a = std::vector<float>(block), b = std::vector<float>(block);
    std::vector<float> g0 = std::vector<float>(block, 0.7f), g1 = std::vector<float>(block, 0.3f);
    std::vector<float> step;
    explicit buffers(double s) : step(block, float(s)) {}
};

void report(benchmark::State& state) {
    state.counters["ns_per_frame"] = benchmark::Counter(double(state.iterations()) * double(block) * 1e-9,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The reference: linear interpolation over one float array, wrapping as the loop does.
void plain_loop(benchmark::State& state) {
    const double step = steps[state.range(0)];
    const float* x = sample().channel(0);
    std::vector<float> out(block);
    double pos = 0.0;
    for (auto _ : state) {
        bench_sample::plain_loop_block(x, out.data(), block, pos, step, 0.7f);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    report(state);
}

template <class Call>
void kernel(benchmark::State& state, Call call, bool sixteen_bit = false) {
    const double step = steps[state.range(0)];
    k::sample_iterator it(sixteen_bit ? &sample_16_bit() : &sample(), 0, false, false, 1.0f, 0.0f,
                          audio::loop_region(1, 0, frames, 0, 0));
    buffers b(step);
    for (auto _ : state) {
        call(it, b, float(step));
        benchmark::DoNotOptimize(b.a.data());
        benchmark::DoNotOptimize(b.b.data());
        benchmark::ClobberMemory();
    }
    if (!it.active) state.SkipWithError("the loop ended");
    report(state);
}

#define KERNEL_BENCH(name, body)                                                                          \
    void name(benchmark::State& state) {                                                                  \
        kernel(state, [](k::sample_iterator& it, buffers& b, float s) { (void)s; body; });                \
    }                                                                                                     \
    BENCHMARK(name)->DenseRange(0, 3)

BENCHMARK(plain_loop)->DenseRange(0, 3);
KERNEL_BENCH(channel_replacing, k::resample_channel_replacing(it, b.a.data(), block, 0, s));
KERNEL_BENCH(channel_add, k::resample_channel_add(it, b.a.data(), block, 0, 0.7f, s));
KERNEL_BENCH(channel_add_gain_curve, k::resample_channel_add_gain_curve(it, b.a.data(), b.g0.data(), block, 0, s));
KERNEL_BENCH(channel_add_gain_curve_step_curve,
             k::resample_channel_add_gain_curve_step_curve(it, b.a.data(), b.g0.data(), block, b.step.data(), 0));
KERNEL_BENCH(channel_add_step_curve, k::resample_channel_add_step_curve(it, b.a.data(), block, b.step.data(), 0, 0.7f));
KERNEL_BENCH(mono_to_stereo_add, k::resample_mono_to_stereo_add(it, {b.a.data(), b.b.data()}, {0.7f, 0.3f}, block, s));
KERNEL_BENCH(mono_to_stereo_add_gain_curves,
             k::resample_mono_to_stereo_add_gain_curves(it, {b.a.data(), b.b.data()}, {b.g0.data(), b.g1.data()}, block, s));
KERNEL_BENCH(mono_to_stereo_add_gain_curves_step_curve,
             k::resample_mono_to_stereo_add_gain_curves_step_curve(it, {b.a.data(), b.b.data()}, {b.g0.data(), b.g1.data()},
                                                                   block, b.step.data()));
KERNEL_BENCH(mono_to_stereo_add_step_curve,
             k::resample_mono_to_stereo_add_step_curve(it, {b.a.data(), b.b.data()}, {0.7f, 0.3f}, block, b.step.data()));
KERNEL_BENCH(stereo_add, k::resample_stereo_add(it, {b.a.data(), b.b.data()}, {0.7f, 0.3f}, block, s));
KERNEL_BENCH(stereo_add_gain_curves,
             k::resample_stereo_add_gain_curves(it, {b.a.data(), b.b.data()}, {b.g0.data(), b.g1.data()}, block, s));
KERNEL_BENCH(stereo_add_gain_curves_step_curve,
             k::resample_stereo_add_gain_curves_step_curve(it, {b.a.data(), b.b.data()}, {b.g0.data(), b.g1.data()}, block,
                                                           b.step.data()));
KERNEL_BENCH(stereo_add_step_curve,
             k::resample_stereo_add_step_curve(it, {b.a.data(), b.b.data()}, {0.7f, 0.3f}, block, b.step.data()));

// The same reads of samples of 16-bit origin.
#define KERNEL_BENCH_16_BIT(name, body)                                                                   \
    void name(benchmark::State& state) {                                                                  \
        kernel(state, [](k::sample_iterator& it, buffers& b, float s) { body; }, true);                   \
    }                                                                                                     \
    BENCHMARK(name)->DenseRange(0, 3)

KERNEL_BENCH_16_BIT(channel_add_16_bit, k::resample_channel_add(it, b.a.data(), block, 0, 0.7f, s));
KERNEL_BENCH_16_BIT(mono_to_stereo_add_16_bit,
                    k::resample_mono_to_stereo_add(it, {b.a.data(), b.b.data()}, {0.7f, 0.3f}, block, s));
KERNEL_BENCH_16_BIT(stereo_add_16_bit, k::resample_stereo_add(it, {b.a.data(), b.b.data()}, {0.7f, 0.3f}, block, s));

} // namespace
