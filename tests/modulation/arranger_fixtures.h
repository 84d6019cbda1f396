#pragma once
// An arranger module on the track rig: patterns made of notes, and chords pressed and released
// the way the layer hands them on (hold_note, start_track, then the engine's tracks).
#include <array>
#include <initializer_list>
#include <memory>

#include "modulation/arranger_dsp_module.h"
#include "modulation/arranger_track.h"
#include "track_fixtures.h"

namespace arranger_test {

using dsp::sampler::arranger_dsp_module;
using dsp::sampler::arranger_settings;

// A looping pattern at 960 ticks per beat of notes {start, length, key, velocity}; 4 beats.
inline midi::midi_region pattern(std::initializer_list<std::array<int32_t, 4>> notes, int32_t end = 3840,
                                 const char* name = "pattern") {
    midi::midi_region r(960);
    for (const auto& n : notes)
        r.add_event(midi::region_event::kind_note, n[0], n[0] + n[1], 0, uint8_t(n[2]), uint8_t(n[3]));
    r.start = 0;
    r.end = end;
    r.play_mode = 1;
    r.name = name;
    return r;
}

// One note per beat, keys k, k + 2, k + 4, k + 5.
inline midi::midi_region beats_from(int32_t k) {
    return pattern({{0, 240, k, 100}, {960, 240, k + 2, 100}, {1920, 240, k + 4, 100}, {2880, 240, k + 5, 100}});
}

inline arranger_settings plain_settings() { return arranger_settings::for_layer(0.0f, 0.0f, 0.0f, 0.0f, 100.0f); }

struct rig : track_test::rig {
    std::array<uint8_t, 128> table{};
    std::unique_ptr<arranger_dsp_module> module;

    explicit rig(int32_t mode = arranger_dsp_module::mode_medium, int32_t options = 0, int32_t key = 0,
                 int32_t start_mode = 0) {
        table.fill(1);
        module = std::make_unique<arranger_dsp_module>("ARRANGER", 1, 0, &clock, start_mode, plain_settings(), mode,
                                                       key, options);
    }
    ~rig() {
        module->stop_tracks(engine);
        list.stop_all();
    }

    // Inside a block (after begin): the layer's order for each note.
    void press(std::initializer_list<int32_t> notes, int32_t frame = 0, int32_t velocity = 100) {
        for (int32_t n : notes) {
            module->hold_note(n, velocity);
            module->start_track(engine, list, &layer, n, velocity, table.data(), frame);
            engine.note_on_tracks(n, velocity, frame);
        }
    }
    void release(std::initializer_list<int32_t> notes, int32_t frame = 0) {
        for (int32_t n : notes) {
            module->release_note(n, 0);
            engine.notify_tracks(n, 0, frame);
        }
    }
    // One block of `frames` with the chord pressed at its start.
    void press_block(std::initializer_list<int32_t> notes, int32_t frames = 441) {
        begin(frames);
        press(notes);
        finish(frames);
    }
    const dsp::sampler::arranger_track* track() const { return module->get_playing_track(); }

    // Note-ons from frame `from` on: {frame, key}.
    std::vector<std::pair<int64_t, int32_t>> note_ons(int64_t from = 0) const {
        std::vector<std::pair<int64_t, int32_t>> out;
        for (const track_test::posted& p : layer.messages)
            if ((p.status & 0xF0) == 0x90 && p.data2 > 0 && p.frame >= from) out.push_back({p.frame, p.data1});
        return out;
    }
};

} // namespace arranger_test
