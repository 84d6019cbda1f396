// Every family of the resampling read kernels reading a looped sample from in-memory pages, in
// blocks of 512 outputs, at steps 1.0, 0.5, 1.37 and 2.0; beside them a plain linear
// interpolation over one float array with the same arithmetic, the reference for the figures
// (ns per output frame: the ns_per_frame counter).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "audio/tools/static_buffer_sample_source.h"
#include "voice/resample_kernels.h"

namespace {

namespace k = dsp::Iterators;

constexpr int64_t frames = 1 << 20;
constexpr uint64_t page_frames = 16384;
constexpr int64_t block = 512;
constexpr double steps[] = {1.0, 0.5, 1.37, 2.0};

float wave(int64_t f, int c) { return float((f * 7 + c * 13) % 977) / 977.0f - 0.5f; }

// A sample held in memory and handed out in pages of page_frames.
class memory_pages : public audio::audio_sample_source {
public:
    memory_pages() : data_{std::vector<float>(frames), std::vector<float>(frames)} {
        for (int c = 0; c < 2; ++c)
            for (int64_t f = 0; f < frames; ++f) data_[c][std::size_t(f)] = wave(f, c);
    }
    int64_t get_length() const override { return frames; }
    uint32_t get_channels() const override { return 2; }
    uint32_t get_sample_rate() const override { return 44100; }
    uint32_t get_bits_per_sample() const override { return 32; }
    bool is_empty() const override { return false; }
    const audiofiles::audiofile_loop& get_loop() const override { return loop_; }
    const tools::mark_pos_list& get_markers() const override { return markers_; }
    void clear() override {}
    audio::float_buffers_data_page_reference get(int64_t frame) override {
        const uint64_t first = uint64_t(frame) - uint64_t(frame) % page_frames;
        const uint64_t end = std::min<uint64_t>(first + page_frames, frames);
        float* buffers[2] = {data_[0].data() + first, data_[1].data() + first};
        return audio::unpaged_reference(first, end, 2, buffers);
    }
    const float* channel(int c) const { return data_[c].data(); }

private:
    std::vector<float> data_[2];
    audiofiles::audiofile_loop loop_;
    tools::mark_pos_list markers_;
};

memory_pages& sample() {
    static memory_pages pages;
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
    const float gain = 0.7f;
    for (auto _ : state) {
        if (pos + double(block) * step + 2.0 >= double(frames)) pos -= double(frames - 4) * 0.5;
        for (int64_t n = 0; n < block; ++n) {
            const int64_t i = int64_t(pos);
            const double f = pos - double(i);
            out[std::size_t(n)] += float(double(x[i]) + f * (double(x[i + 1]) - double(x[i]))) * gain;
            pos += step;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    report(state);
}

template <class Call>
void kernel(benchmark::State& state, Call call) {
    const double step = steps[state.range(0)];
    k::sample_iterator it(&sample(), 0, false, false, 1.0f, 0.0f, audio::loop_region(1, 0, frames, 0, 0));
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

} // namespace
