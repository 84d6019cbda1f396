// Reading a looped sample the way a voice does (one reference, then the next at its end)
// through the crossfading source, against reading the same frames from the sample directly;
// and the cost of building the crossfade pages once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "audio/tools/static_buffer_sample_source.h"
#include "voice/x_fade_audio_sample_source.h"

namespace {

constexpr int64_t frames = 200000, loop_start = 40000, loop_end = 160000, crossfade = 20000;

struct sample {
    std::vector<float> left = std::vector<float>(frames), right = std::vector<float>(frames);
    float* channels[2] = {left.data(), right.data()};
    audio::static_buffer_sample_source source{channels, frames, 2, 0, 44100.0f};
    sample() {
        for (int64_t f = 0; f < frames; ++f) left[std::size_t(f)] = right[std::size_t(f)] = float(f % 977) / 977.0f;
    }
};

// Sums every frame of both channels from `from` to `to`, page reference by page reference.
float read_through(audio::audio_sample_source& source, int64_t from, int64_t to) {
    float sum = 0.0f;
    for (int64_t at = from; at < to;) {
        const audio::float_buffers_data_page_reference r = source.get(at);
        const int64_t end = std::min<int64_t>(int64_t(r.get_end()), to);
        for (uint64_t k = 0; k < 2; ++k) {
            const float* p = r.get_buffer(k) + (uint64_t(at) - r.get_first());
            for (int64_t i = 0; i < end - at; ++i) sum += p[i];
        }
        at = end;
    }
    return sum;
}

// The reference: the frames of the crossfade region read straight from the sample.
void BM_DirectRegion(benchmark::State& state) {
    sample s;
    for (auto _ : state) benchmark::DoNotOptimize(read_through(s.source, loop_end - crossfade, loop_end + crossfade));
    state.SetItemsProcessed(state.iterations() * 2 * crossfade);
}
BENCHMARK(BM_DirectRegion);

// The same frames from cached crossfade pages.
void BM_CrossfadedRegion(benchmark::State& state) {
    sample s;
    dsp::sampler::x_fade_audio_sample_source source(&s.source, nullptr, 0);
    source.set_loop(audio::loop_region(1, loop_start, loop_end, crossfade, 0));
    read_through(source, loop_end - crossfade, loop_end + crossfade);
    for (auto _ : state) benchmark::DoNotOptimize(read_through(source, loop_end - crossfade, loop_end + crossfade));
    state.SetItemsProcessed(state.iterations() * 2 * crossfade);
}
BENCHMARK(BM_CrossfadedRegion);

// Building every crossfade page of the region anew (what a loop change costs its first reader).
void BM_BuildCrossfadePages(benchmark::State& state) {
    sample s;
    dsp::sampler::x_fade_audio_sample_source source(&s.source, nullptr, 0);
    source.set_loop(audio::loop_region(1, loop_start, loop_end, crossfade, 0));
    for (auto _ : state) {
        source.clear();
        benchmark::DoNotOptimize(read_through(source, loop_end - crossfade, loop_end + crossfade));
    }
    state.SetItemsProcessed(state.iterations() * 2 * crossfade);
}
BENCHMARK(BM_BuildCrossfadePages);

} // namespace
