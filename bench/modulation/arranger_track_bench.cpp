// An arranger track changing chord in every block of 256 frames (each change ends the pass
// that plays and starts the new chord's pattern), against a zone track started by a key on the
// same pattern in every block (the key of the block before let go of), in the same run.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "modulation/arranger_dsp_module.h"
#include "modulation/midi_region_ex.h"
#include "track_rig.h"

namespace {

constexpr int32_t block = 256;

// A bar of 64 sixteenth-ish notes.
midi::midi_region groove() {
    midi::midi_region r(960);
    std::vector<midi::region_event> events;
    for (int32_t i = 0; i < 64; ++i) {
        midi::region_event e;
        e.id = i + 1;
        e.kind = midi::region_event::kind_note;
        e.start = i * 60;
        e.end = e.start + 50;
        e.data1 = uint8_t(48 + i % 24);
        e.data2 = 100;
        events.push_back(e);
    }
    r.replace_events(std::move(events), 1);
    r.end = 3840;
    r.play_mode = 1;
    return r;
}

struct rig : track_bench::rig {
    rig() : track_bench::rig(block, 8, 64, 256) {}
};

void arranger_chord_change_per_block(benchmark::State& state) {
    rig r;
    const dsp::sampler::arranger_settings settings = dsp::sampler::arranger_settings::for_layer(0, 0, 0, 0, 100);
    dsp::sampler::arranger_dsp_module module("ARRANGER", 1, 0, &r.clock, 0, settings,
                                             dsp::sampler::arranger_dsp_module::mode_easy, 0, 0);
    module.set_track_region(0, 1, groove());
    module.set_track_region(0, 6, groove());
    std::array<uint8_t, 128> table;
    table.fill(1);
    auto press = [&](int32_t n) {
        module.hold_note(n, 100);
        module.start_track(r.engine, r.list, &r.layer, n, 100, table.data(), 0);
        r.engine.note_on_tracks(n, 100, 0);
    };
    auto release = [&](int32_t n) {
        module.release_note(n, 0);
        r.engine.notify_tracks(n, 0, 0);
    };
    for (int32_t n : {60, 64, 67}) press(n);
    r.run_block();
    bool minor = false;
    for (auto _ : state) {
        // C major and A minor by turns.
        press(minor ? 67 : 57);
        release(minor ? 57 : 67);
        minor = !minor;
        r.run_block();
    }
    module.stop_tracks(r.engine);
    r.list.stop_all();
}
BENCHMARK(arranger_chord_change_per_block);

void zone_track_key_per_block(benchmark::State& state) {
    midi::midi_region_ex region; // outlives the tracks that count it
    region.assign_and_rebuild(groove());
    rig r;
    int32_t key = 60;
    r.engine.start_zone_track(&r.layer, &region, key, 100, 0, 0, 0, 0, false, false, false, nullptr);
    r.run_block();
    for (auto _ : state) {
        r.engine.notify_tracks(key, 0, 0);
        key = key == 60 ? 62 : 60;
        r.engine.start_zone_track(&r.layer, &region, key, 100, 0, 0, 0, 0, false, false, false, nullptr);
        r.run_block();
    }
}
BENCHMARK(zone_track_key_per_block);

} // namespace

