// The frame decoders, and the readers' decoding of their layouts (frame_decoding, masked for
// 24 bits in 4-byte containers), against a plain copy of the same bytes (what any decoding
// costs at least) on one 4096-byte page of stereo frames, in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "audio/files/frame_decoders.h"

namespace {

using audiofiles::sample_coding;
using audiofiles::sample_layout;

constexpr std::size_t page_bytes = 4096;

struct format {
    audiofiles::frame_decoder decode;
    sample_layout layout; // stereo, packed
};

const format k_formats[] = {
    {audiofiles::decode_int8, {2, 2, 1, 8, true, sample_coding::signed_integer}},
    {audiofiles::decode_int16_be, {2, 4, 2, 16, true, sample_coding::signed_integer}},
    {audiofiles::decode_int16_le, {2, 4, 2, 16, false, sample_coding::signed_integer}},
    {audiofiles::decode_int24_be, {2, 6, 3, 24, true, sample_coding::signed_integer}},
    {audiofiles::decode_int24_le, {2, 6, 3, 24, false, sample_coding::signed_integer}},
    {audiofiles::decode_int32_be, {2, 8, 4, 32, true, sample_coding::signed_integer}},
    {audiofiles::decode_float32_be, {2, 8, 4, 32, true, sample_coding::ieee_float}},
    {audiofiles::decode_float32_le, {2, 8, 4, 32, false, sample_coding::ieee_float}},
    {audiofiles::decode_uint8, {2, 2, 1, 8, false, sample_coding::unsigned_integer}},
    {audiofiles::decode_int32_le, {2, 8, 4, 32, false, sample_coding::signed_integer}},
};

struct page {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(page_bytes);
    uint64_t frames;
    std::vector<float> left, right;
    float* channels[2];

    explicit page(const sample_layout& layout) : frames(page_bytes / layout.bytes_per_frame), left(frames), right(frames) {
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 37 + 11);
        channels[0] = left.data();
        channels[1] = right.data();
    }
};

// One page per format, made once: every run of a format reads and writes the same addresses
// (where the source and destinations fall modulo 4 KiB changes the timing).
page& page_of(int64_t format_index) {
    static std::vector<std::unique_ptr<page>> pages(std::size(k_formats));
    auto& p = pages[std::size_t(format_index)];
    if (!p) p = std::make_unique<page>(k_formats[format_index].layout);
    return *p;
}

void decoder(benchmark::State& state) {
    const format& f = k_formats[state.range(0)];
    page& p = page_of(state.range(0));
    for (auto _ : state) {
        f.decode(p.bytes.data(), p.channels, 2, p.frames);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.frames * f.layout.bytes_per_frame));
}

void copy_reference(benchmark::State& state) {
    // Source and destination half a page apart: at the same offset in their pages every load
    // would wait on the store before it (4 KiB aliasing) and the copy would run many times
    // slower than a copy does.
    std::vector<uint8_t> buffer(3 * page_bytes);
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = uint8_t(i * 37 + 11);
    const uint8_t* in = buffer.data();
    uint8_t* out = buffer.data() + page_bytes + page_bytes / 2;
    for (auto _ : state) {
        // Kept, so that the compiler cannot drop a copy of bytes nobody reads.
        benchmark::DoNotOptimize(in);
        std::memcpy(out, in, page_bytes);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page_bytes));
}

// 0 int8, 1 int16 be, 2 int16 le, 3 int24 be, 4 int24 le, 5 int32 be, 6 float32 be, 7 float32 le,
// 8 uint8, 9 int32 le
constexpr int64_t format_count = 10;

// The readers' layouts, decoded as a reader decodes them.
const sample_layout k_reader_layouts[] = {
    {2, 4, 2, 16, false, sample_coding::signed_integer}, // WAV 16-bit
    {2, 6, 3, 24, false, sample_coding::signed_integer}, // WAV 24-bit
    {2, 8, 4, 24, false, sample_coding::signed_integer}, // WAV 24 in 32 bits
    {2, 8, 4, 32, false, sample_coding::ieee_float},     // WAV float
    {2, 4, 2, 16, true, sample_coding::signed_integer},  // AIFF 16-bit
};
constexpr int64_t reader_layout_count = 5;

page& reader_page_of(int64_t index) {
    static std::vector<std::unique_ptr<page>> pages(std::size(k_reader_layouts));
    auto& p = pages[std::size_t(index)];
    if (!p) p = std::make_unique<page>(k_reader_layouts[index]);
    return *p;
}

void reader_decoding(benchmark::State& state) {
    const sample_layout& layout = k_reader_layouts[state.range(0)];
    page& p = reader_page_of(state.range(0));
    const audiofiles::frame_decoding decode(layout);
    for (auto _ : state) {
        decode(p.bytes.data(), p.channels, p.frames);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.frames * layout.bytes_per_frame));
}

} // namespace

BENCHMARK(copy_reference);
BENCHMARK(decoder)->DenseRange(0, format_count - 1);
BENCHMARK(reader_decoding)->DenseRange(0, reader_layout_count - 1);
