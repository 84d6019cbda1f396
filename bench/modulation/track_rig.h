#pragma once
// What the track benchmarks share: a receiver that takes messages as a layer would, and the
// clock, play-back list and arrange engine run block by block as the layer runs them.
#include <cstdint>

#include "modulation/arrange_engine.h"
#include "modulation/media_synchronization.h"
#include "modulation/midi_base.h"
#include "modulation/play_back_list.h"

namespace track_bench {

class sink : public midi::midi_base {
public:
    void post_message(const midi::midi_message& m) override {
        taken_[count_ & mask] = m;
        ++count_;
    }
    void post_message_out(const midi::midi_message& m) override { post_message(m); }
    uint64_t count() const noexcept { return count_; }

private:
    static constexpr uint64_t mask = 4095;
    midi::midi_message taken_[mask + 1];
    uint64_t count_ = 0;
};

struct rig {
    media_synchronization clock;
    sink layer;
    midi::play_back_list list;
    midi::arrange_engine engine;
    int32_t frames_per_block;

    rig(int32_t block_frames, int32_t tracks, int32_t list_tracks, int32_t list_events)
        : list(&clock, list_tracks, list_events), engine(&list, &clock, tracks, 1), frames_per_block(block_frames) {
        clock.set_block_size(frames_per_block);
    }
    rig(const rig&) = delete;
    rig& operator=(const rig&) = delete;
    ~rig() {
        engine.stop_all_tracks();
        list.stop_all();
    }
    void run_block() {
        clock.set_block_size(frames_per_block);
        engine.process();
        list.process();
        clock.advance();
    }
};

} // namespace track_bench
