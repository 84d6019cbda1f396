// 64 looping zone tracks on a dense region (2,000 notes in a bar), in blocks of 256 frames,
// against posting the same messages, computed beforehand, straight into the receiver.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "modulation/arrange_engine.h"
#include "modulation/media_synchronization.h"
#include "modulation/midi_base.h"
#include "modulation/midi_region_ex.h"
#include "modulation/play_back_list.h"
#include "track_rig.h"

namespace {

constexpr int32_t block = 256;
constexpr int32_t tracks = 64;
constexpr int32_t blocks_per_bar = 88200 / block; // 4 beats at 120 BPM, 44.1 kHz

using track_bench::sink;

void fill_dense(midi::midi_region_ex& region) {
    midi::midi_region r(960);
    std::vector<midi::region_event> events;
    for (int32_t i = 0; i < 2000; ++i) {
        midi::region_event e;
        e.id = i + 1;
        e.kind = midi::region_event::kind_note;
        e.start = i * 3840 / 2000;
        e.end = e.start + 12;
        e.data1 = uint8_t(36 + i % 48);
        e.data2 = uint8_t(40 + i % 80);
        events.push_back(e);
    }
    r.replace_events(std::move(events), 1);
    r.end = 3840;
    region.assign_and_rebuild(r);
}

struct layer_rig : track_bench::rig {
    midi::midi_region_ex region;

    layer_rig() : track_bench::rig(block, tracks, 4 * tracks, 2048) {
        fill_dense(region);
        for (int32_t k = 0; k < tracks; ++k)
            engine.start_zone_track(&layer, &region, 36 + k, 100, 0, 0, 0, 0, false, false, false, nullptr);
    }
    // The tracks count the region: they end before it goes.
    ~layer_rig() {
        engine.stop_all_tracks();
        list.stop_all();
    }
};

void zone_tracks(benchmark::State& state) {
    layer_rig r;
    for (auto _ : state)
        for (int32_t b = 0; b < blocks_per_bar; ++b) r.run_block();
    state.counters["messages"] = benchmark::Counter(double(r.layer.count()), benchmark::Counter::kIsRate);
}
BENCHMARK(zone_tracks)->Unit(benchmark::kMillisecond);

// One bar's messages as the tracks post them, block by block.
std::vector<std::vector<midi::midi_message>> record_bar() {
    struct recorder : midi::midi_base {
        std::vector<midi::midi_message>* out;
        void post_message(const midi::midi_message& m) override { out->push_back(m); }
        void post_message_out(const midi::midi_message& m) override { out->push_back(m); }
    };
    std::vector<std::vector<midi::midi_message>> bar(blocks_per_bar);
    {
        media_synchronization clock;
        recorder rec;
        midi::play_back_list list(&clock, 4 * tracks, 2048);
        midi::arrange_engine engine(&list, &clock, tracks, 1);
        midi::midi_region_ex region;
        fill_dense(region);
        clock.set_block_size(block);
        for (int32_t k = 0; k < tracks; ++k)
            engine.start_zone_track(&rec, &region, 36 + k, 100, 0, 0, 0, 0, false, false, false, nullptr);
        for (int32_t b = 0; b < blocks_per_bar; ++b) {
            rec.out = &bar[std::size_t(b)];
            clock.set_block_size(block);
            engine.process();
            list.process();
            clock.advance();
        }
        engine.stop_all_tracks();
        list.stop_all();
    }
    return bar;
}

// Through the receiver's interface, as the tracks post. Out of line and starting a cache line
// of its own, so that the reference's loop does not move with the code around it.
[[gnu::noinline, gnu::aligned(64)]] void post_bar(const std::vector<std::vector<midi::midi_message>>& bar, midi::midi_base* target) {
    for (const auto& messages : bar)
        for (const midi::midi_message& m : messages) target->post_message(m);
}

// The reference: one bar's messages, recorded from the tracks, posted block by block.
void direct_posting(benchmark::State& state) {
    const auto bar = record_bar();
    sink layer;
    midi::midi_base* target = &layer;
    benchmark::DoNotOptimize(target);
    for (auto _ : state) post_bar(bar, target);
    state.counters["messages"] = benchmark::Counter(double(layer.count()), benchmark::Counter::kIsRate);
}
BENCHMARK(direct_posting)->Unit(benchmark::kMillisecond);

// The two above bar by bar in turn, so that both meet the same machine: the tracks' time per
// message over the direct posting's, the figure to report.
void tracks_over_direct_posting(benchmark::State& state) {
    layer_rig r;
    const auto bar = record_bar();
    sink layer;
    midi::midi_base* target = &layer;
    benchmark::DoNotOptimize(target);
    double tracks_ms = 0.0, direct_ms = 0.0;
    for (auto _ : state) {
        const auto a = std::chrono::steady_clock::now();
        for (int32_t b = 0; b < blocks_per_bar; ++b) r.run_block();
        const auto b = std::chrono::steady_clock::now();
        post_bar(bar, target);
        const auto c = std::chrono::steady_clock::now();
        tracks_ms += std::chrono::duration<double, std::milli>(b - a).count();
        direct_ms += std::chrono::duration<double, std::milli>(c - b).count();
    }
    // Later bars carry the previous bar's last note-offs: the ratio is of time per message.
    const double tracks_ns = 1e6 * tracks_ms / double(r.layer.count());
    const double direct_ns = 1e6 * direct_ms / double(layer.count());
    state.counters["tracks_ns_per_message"] = tracks_ns;
    state.counters["direct_ns_per_message"] = direct_ns;
    state.counters["ratio"] = tracks_ns / direct_ns;
}
BENCHMARK(tracks_over_direct_posting)->Unit(benchmark::kMillisecond);

} // namespace
