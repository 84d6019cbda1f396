#pragma once
// A layer stand-in for the track tests: a receiver that records what tracks post, the clock,
// the play-back list and the arrange engine, and blocks run in the layer's order.
#include <cmath>
#include <cstdint>
#include <vector>

#include "modulation/arrange_engine.h"
#include "modulation/media_synchronization.h"
#include "modulation/midi_base.h"
#include "modulation/midi_region_ex.h"
#include "modulation/play_back_list.h"

namespace track_test {

struct posted {
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
    int64_t frame; // from the first block's start
    bool out;
};

class recorder : public midi::midi_base {
public:
    recorder() { messages.reserve(1 << 16); }
    void post_message(const midi::midi_message& m) override { record(m, false); }
    void post_message_out(const midi::midi_message& m) override { record(m, true); }

    std::vector<posted> of_kind(uint8_t kind) const {
        std::vector<posted> r;
        for (const posted& p : messages)
            if ((p.status & 0xF0) == kind) r.push_back(p);
        return r;
    }
    std::vector<int64_t> frames_of(uint8_t kind) const {
        std::vector<int64_t> r;
        for (const posted& p : of_kind(kind)) r.push_back(p.frame);
        return r;
    }

    std::vector<posted> messages;
    int64_t block_start = 0;
    int32_t block_frames = 0;
    bool offset_outside_block = false;

private:
    void record(const midi::midi_message& m, bool out) {
        // The receiver takes offsets 0..n for a block of n frames.
        if (m.offset < 0 || m.offset > block_frames) offset_outside_block = true;
        messages.push_back({m.data[0], m.data[1], m.data[2], block_start + m.offset, out});
    }
};

// A region of notes (start, length, key, velocity) in a window of `end` ticks at 960.
inline void fill_region(midi::midi_region_ex& region, int32_t end,
                        std::initializer_list<std::array<int32_t, 4>> notes, int32_t play_mode = 1) {
    midi::midi_region r(960);
    for (const auto& n : notes)
        r.add_event(midi::region_event::kind_note, n[0], n[0] + n[1], 0, uint8_t(n[2]), uint8_t(n[3]));
    r.start = 0;
    r.end = end;
    r.play_mode = play_mode;
    region.assign_and_rebuild(r);
}

// A host's jump in the middle of a track's play and the note that must come next.
struct jump_case {
    const char* name;
    double jump_to;     // song beats, or beats on from where the song would go on
    bool on_from_there;
    double next_note;   // song beats
    int32_t next_key;
    bool cut = false;   // the note sounding at the jump ends at the jump's first frame
};

struct rig {
    media_synchronization clock;
    recorder layer;
    midi::play_back_list list{&clock, 64, 4096};
    midi::arrange_engine engine{&list, &clock, 16, 2};

    rig(double tempo = 120.0) {
        clock.set_sample_rate(44100.0);
        clock.set_tempo(tempo);
        list.set_random_seed(7);
    }
    // Where the next block starts; set_block_size has to come first for the start queries.
    void begin(int32_t frames) {
        clock.set_block_size(frames);
        layer.block_frames = frames;
    }
    void finish(int32_t frames) {
        engine.process();
        list.process();
        clock.advance();
        layer.block_start += frames;
    }
    void block(int32_t frames) {
        begin(frames);
        finish(frames);
    }
    // The same with the host's transport at that song position (in 4/4) driving the clock.
    void host_begin(int32_t frames, double position) {
        clock.sync_to_host(frames, {4, 4}, position, std::floor(position / 4.0) * 4.0);
        layer.block_frames = frames;
        song_starts.push_back({layer.block_start, position});
    }
    // Host blocks from a song position on until the song reaches `until`; returns where the
    // next block starts.
    double host_run(double from, double until, int32_t frames) {
        const double beats = double(frames) / clock.get_frames_per_beat();
        for (; from < until; from += beats) {
            host_begin(frames, from);
            finish(frames);
        }
        return from;
    }
    // The song position of a posted frame, from the host block it fell in.
    double song_position(int64_t frame) const {
        double at = 0.0;
        for (const auto& [start, position] : song_starts)
            if (start <= frame) at = position + double(frame - start) / clock.get_frames_per_beat();
        return at;
    }
    // Where each host block started: (first frame, song position).
    std::vector<std::pair<int64_t, double>> song_starts;
    // Blocks of `frames` until at least `total` frames have run.
    void run(int64_t total, int32_t frames) {
        while (layer.block_start < total) block(frames);
    }
};

} // namespace track_test
