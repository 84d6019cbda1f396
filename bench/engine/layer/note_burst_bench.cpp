// 65,535 notes at once: the whole engine block (project, dispatcher on one thread, layer,
// voices, mixer) at 44.1 kHz and 256 frames, with the layer's own voice limits (1024 voices,
// 4 note events per key). The same notes go in twice, each render 4096 blocks (23.8 s):
//   - at once: every note-on in the first block, every note-off 256 frames later (a format-1
//     MIDI file of 65,535 one-note tracks played by the render tool);
//   - spread: one note-on every 16 frames, each note-off 256 frames after its note-on.
// Reported: the thread CPU time of each render in ms, and at_once_over_spread, their ratio.
// Notes beyond what can sound cost a bounded amount each, so the ratio stays near 1; a scan
// of every voice started so far at each note made it hundreds.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "engine/layer/layer_bench_rig.h"
#include "voice/memory_sample.h"

namespace {

using layer_bench::block;
constexpr int32_t notes = 65535;
constexpr int32_t render_blocks = 4096;
constexpr int32_t spread_step = 16; // frames between note-ons

bench_sample::memory_pages& tone() {
    static bench_sample::memory_pages mono(1);
    return mono;
}

struct burst_project : layer_bench::one_layer_project {
    burst_project() : one_layer_project("burst") {
        {
            auto hold = this->hold();
            add_looped_zone(&tone(), "tone", 60, 0, 127, 1000, int32_t(bench_sample::frames - 1000));
        }
        dsp::sampler::voice::reserve_pool(2048);
        midi::midi_message_list::reserve_nodes(2 * notes + 1024);
    }
    void send(uint8_t status, int32_t note, int32_t offset) {
        p->receive_midi(0, midi::midi_message(status, uint8_t(note % 128), status == 0x90 ? 100 : 0, 0, offset));
    }
};

// Thread CPU time of the render in ms; at_once: all notes in the first block.
double render(bool at_once) {
    burst_project project;
    const double start = layer_bench::thread_cpu_ns();
    int32_t next_on = 0, next_off = 0;
    for (int32_t b = 0; b < render_blocks; ++b) {
        const int64_t first = int64_t(b) * block, end = first + block;
        const auto on_frame = [&](int32_t n) { return at_once ? 0 : int64_t(n) * spread_step; };
        for (; next_on < notes && on_frame(next_on) < end; ++next_on)
            project.send(0x90, next_on, int32_t(on_frame(next_on) - first));
        for (; next_off < next_on && on_frame(next_off) + block < end; ++next_off)
            project.send(0x80, next_off, int32_t(on_frame(next_off) + block - first));
        project.process();
    }
    return (layer_bench::thread_cpu_ns() - start) / 1e6;
}

void note_burst(benchmark::State& state) {
    double at_once = 0.0, spread = 0.0;
    for (auto _ : state) {
        at_once = render(true);
        spread = render(false);
    }
    state.counters["at_once_ms"] = at_once;
    state.counters["spread_ms"] = spread;
    state.counters["at_once_over_spread"] = at_once / spread;
}
BENCHMARK(note_burst)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
