// The sample converters of the WAV and AIFF readers against a plain copy of the same bytes
// (the reference: what any conversion costs at least) on one 4096-byte page of stereo frames.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "audio/files/sample_converters.h"

namespace {

using audiofiles::sample_coding;
using audiofiles::sample_layout;

constexpr std::size_t page_bytes = 4096;

void run(benchmark::State& state, const sample_layout& layout) {
    std::vector<uint8_t> page(page_bytes);
    for (std::size_t i = 0; i < page.size(); ++i) page[i] = uint8_t(i * 37);
    const uint64_t frames = page_bytes / layout.bytes_per_frame;
    std::vector<float> left(frames), right(frames);
    float* channels[] = {left.data(), right.data()};
    const auto convert = audiofiles::choose_converter(layout);
    for (auto _ : state) {
        convert(page.data(), frames, layout, channels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frames * layout.bytes_per_frame));
}

void copy_reference(benchmark::State& state) {
    std::vector<uint8_t> page(page_bytes), out(page_bytes);
    for (auto _ : state) {
        std::memcpy(out.data(), page.data(), page_bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page_bytes));
}

void wav_16_stereo(benchmark::State& state) { run(state, {2, 4, 2, 16, false, sample_coding::signed_integer}); }
void wav_24_stereo(benchmark::State& state) { run(state, {2, 6, 3, 24, false, sample_coding::signed_integer}); }
void wav_24_in_32_stereo(benchmark::State& state) { run(state, {2, 8, 4, 24, false, sample_coding::signed_integer}); }
void wav_float_stereo(benchmark::State& state) { run(state, {2, 8, 4, 32, false, sample_coding::ieee_float}); }
void aiff_16_stereo(benchmark::State& state) { run(state, {2, 4, 2, 16, true, sample_coding::signed_integer}); }

} // namespace

BENCHMARK(copy_reference);
BENCHMARK(wav_16_stereo);
BENCHMARK(wav_24_stereo);
BENCHMARK(wav_24_in_32_stereo);
BENCHMARK(wav_float_stereo);
BENCHMARK(aiff_16_stereo);
