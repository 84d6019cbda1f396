// Importing generated 16-track MIDI files of 20,000 and 200,000 events in one run, in ns per
// event: the two figures should stay close (linear growth). Every track covers the same time
// span, so each later track's events fall among those already read.
#include <benchmark/benchmark.h>

#include <string>

#include "modulation/midi_file_importer.h"

namespace {

void put_number(std::string& out, uint32_t value) {
    char bytes[4];
    int n = 0;
    bytes[n++] = char(value & 0x7F);
    while (value >>= 7) bytes[n++] = char(0x80 | (value & 0x7F));
    while (n) out += bytes[--n];
}

void put_be32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += char((v >> shift) & 0xFF);
}

// Notes (on and off) and controllers, evenly over 16 tracks.
std::string make_file(int events) {
    constexpr int tracks = 16;
    std::string file = "MThd";
    put_be32(file, 6);
    file += std::string("\x00\x01\x00\x10\x01\xe0", 6); // format 1, 16 tracks, division 480
    for (int t = 0; t < tracks; ++t) {
        std::string body;
        const int count = events / tracks;
        for (int i = 0; i < count; ++i) {
            const uint8_t channel = uint8_t(t);
            const uint8_t note = uint8_t(36 + (i * 7 + t) % 48);
            switch (i % 3) {
            case 0: put_number(body, 60); body += char(0x90 | channel); body += char(note); body += char(100); break;
            case 1: put_number(body, 0); body += char(0xB0 | channel); body += char(1); body += char(i & 0x7F); break;
            default: put_number(body, 60); body += char(0x80 | channel); body += char(36 + ((i - 2) * 7 + t) % 48); body += char(0);
            }
        }
        body += std::string("\x00\xff\x2f\x00", 4);
        file += "MTrk";
        put_be32(file, uint32_t(body.size()));
        file += body;
    }
    return file;
}

void import_events(benchmark::State& state) {
    const int events = int(state.range(0));
    const std::string file = make_file(events);
    for (auto _ : state) {
        midi::midi_region region;
        midi_file_importer::import(file, region);
        benchmark::DoNotOptimize(region.get_events().data());
    }
    state.counters["ns_per_event"] =
        benchmark::Counter(double(state.iterations()) * events, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(import_events)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
