// The WAV and AIFF readers as a sample load uses them: a whole file of 262144 stereo frames read
// into float buffers in runs of 4096 frames, out of the reader's cached pages of a file held in
// memory (no disk in the figure). The reference is a plain copy of the same sample bytes: what
// any reading costs at least. Compare each format's bytes per second with the reference's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/files/audiofile.h"
#include "audio/files/open_audio_file.h"
#include "base/files/memory_file.h"

namespace {

constexpr uint32_t frames = 262144;
constexpr uint32_t run = 4096;

void put_le(std::string& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xFF);
}

void put_be(std::string& out, uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += char((v >> (8 * i)) & 0xFF);
}

// Samples of a pattern that is not constant, so nothing is special about the values.
std::string sample_bytes(uint32_t container, bool big_endian, bool floats) {
    std::string out;
    out.reserve(std::size_t(frames) * 2 * container);
    for (uint32_t i = 0; i < frames * 2; ++i) {
        uint64_t v = uint64_t(i) * 2654435761u;
        if (floats) {
            const float f = float(int32_t(v & 0xFFFF) - 32768) / 32768.0f;
            uint32_t b;
            std::memcpy(&b, &f, 4);
            v = b;
        }
        if (big_endian) put_be(out, v, int(container));
        else put_le(out, v, int(container));
    }
    return out;
}

std::string wav(uint16_t format, uint32_t bits, uint32_t container, bool floats) {
    const std::string data = sample_bytes(container, false, floats);
    std::string fmt;
    put_le(fmt, format, 2);
    put_le(fmt, 2, 2);
    put_le(fmt, 44100, 4);
    put_le(fmt, 44100 * 2 * container, 4);
    put_le(fmt, 2 * container, 2);
    put_le(fmt, format == 0xFFFE ? container * 8 : bits, 2);
    if (format == 0xFFFE) {
        put_le(fmt, 22, 2);
        put_le(fmt, bits, 2); // valid bits
        put_le(fmt, 3, 4);    // speaker mask
        put_le(fmt, floats ? 3 : 1, 2);
        fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    std::string body = "WAVE";
    body += "fmt ";
    put_le(body, fmt.size(), 4);
    body += fmt;
    body += "data";
    put_le(body, data.size(), 4);
    body += data;
    std::string file = "RIFF";
    put_le(file, body.size(), 4);
    return file + body;
}

std::string aiff16() {
    const std::string data = sample_bytes(2, true, false);
    std::string comm;
    put_be(comm, 2, 2);
    put_be(comm, frames, 4);
    put_be(comm, 16, 2);
    comm += std::string("\x40\x0E\xAC\x44\x00\x00\x00\x00\x00\x00", 10); // 44100 Hz
    std::string body = "AIFF";
    body += "COMM";
    put_be(body, comm.size(), 4);
    body += comm;
    body += "SSND";
    put_be(body, data.size() + 8, 4);
    put_be(body, 0, 8);
    body += data;
    std::string file = "FORM";
    put_be(file, body.size(), 4);
    return file + body;
}

files::file_ptr memory_file_with(const std::string& bytes) {
    files::file_ptr file(new files::memory_file());
    uint64_t written = 0;
    file->write(bytes.data(), bytes.size(), written);
    file->seek(0, files::seek_from_start);
    return file;
}

void read_whole(benchmark::State& state, const std::string& bytes, uint32_t bytes_per_frame) {
    const files::file_ptr file = memory_file_with(bytes);
    std::unique_ptr<audiofiles::audiofile> reader(audiofiles::open_audio_file(file));
    std::vector<float> left(frames), right(frames);
    for (auto _ : state) {
        reader->seek(0);
        for (uint32_t at = 0; at < frames; at += run) {
            float* channels[] = {left.data() + at, right.data() + at};
            uint64_t got = 0;
            reader->read(channels, run, got);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frames) * bytes_per_frame);
}

void copy_reference(benchmark::State& state) {
    std::vector<uint8_t> in(std::size_t(frames) * 4), out(in.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(in.data());
        std::memcpy(out.data(), in.data(), in.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}

void wav_16_stereo(benchmark::State& state) { read_whole(state, wav(1, 16, 2, false), 4); }
void wav_24_stereo(benchmark::State& state) { read_whole(state, wav(1, 24, 3, false), 6); }
void wav_24_in_32_stereo(benchmark::State& state) { read_whole(state, wav(0xFFFE, 24, 4, false), 8); }
void wav_float_stereo(benchmark::State& state) { read_whole(state, wav(3, 32, 4, true), 8); }
void aiff_16_stereo(benchmark::State& state) { read_whole(state, aiff16(), 4); }

} // namespace

BENCHMARK(copy_reference);
BENCHMARK(wav_16_stereo);
BENCHMARK(wav_24_stereo);
BENCHMARK(wav_24_in_32_stereo);
BENCHMARK(wav_float_stereo);
BENCHMARK(aiff_16_stereo);
