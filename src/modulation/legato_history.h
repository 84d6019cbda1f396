#pragma once
// The notes that went through a legato section, so that a new note knows whether it continues
// a held one (and plays the transition from it) and a released note knows which earlier,
// still held note sounds again. Used on the rendering thread only.
#include <cstdint>
#include <vector>

#include "modulation/note_list.h"

namespace dsp::sampler {

struct legato_history_entry {
    enum state_bit : uint32_t {
        chained = 0x1,  // the note belongs to a legato chain
        sounding = 0x2, // the note is the one the section plays for its group
        ended = 0x4,    // set only in the last-removed entry
    };

    midi::held_note note;
    uint32_t state = 0;
    int32_t group_id = 0;
    // Start time in frames on the history's time base.
    int32_t time = 0;
};

class legato_history {
public:
    // Entries reserved up front, so that the usual number of held notes never allocates.
    static constexpr std::size_t reserved_entries = 128;

    struct note_on_result {
        bool accepted = false;
        bool legato = false;
        // The earlier note this one continues (marked chained, no longer sounding), or zeros.
        midi::held_note previous_note;
        uint32_t previous_state = 0;
        int32_t previous_group_id = 0;
        int32_t previous_time = 0;
    };

    legato_history() { entries_.reserve(reserved_entries); }

    // A note starts at `time` (frames in the caller's block): it continues the most recent
    // entry of its group when that started between `min_distance` and `max_distance` frames
    // before (inclusive and exclusive); otherwise it starts on its own, and an unchained entry
    // of the group that lay outside the window is dropped.
    note_on_result note_on(const midi::held_note& note, int32_t group_id, int32_t time, int32_t min_distance,
                           int32_t max_distance, int32_t scope = midi::every_channel);
    // A note ends: its first entry of the group leaves the history. Returns the earlier entry
    // of the group that sounds again (its time restarted at `time`), or the removed entry
    // itself marked ended when no earlier entry of the group remains, or null when nothing
    // changes what sounds. The pointer is valid until the next call.
    const legato_history_entry* note_off(const midi::held_note& note, int32_t group_id, int32_t time,
                                         int32_t scope = midi::every_channel);

    // The owner moves the time base on by each block's length, so that times of different
    // blocks compare; it wraps around, and distances stay right while below 2^31 frames.
    void advance(int32_t frames) noexcept { time_base_ = int32_t(uint32_t(time_base_) + uint32_t(frames)); }
    int32_t get_time_base() const noexcept { return time_base_; }

    const std::vector<legato_history_entry>& get_entries() const noexcept { return entries_; }
    void clear() noexcept { entries_.clear(); }
    // Every entry of the group (in the scope) leaves: the phrase ends; the others keep their order.
    void remove_group(int32_t group_id, int32_t scope = midi::every_channel) noexcept;

private:
    int32_t on_time_base(int32_t time) const noexcept { return int32_t(uint32_t(time) + uint32_t(time_base_)); }

    std::vector<legato_history_entry> entries_;
    int32_t time_base_ = 0;
    legato_history_entry last_removed_;
};

// A legato definition's buffer of the notes of its running phrase keeps the same history,
// one owner (the section that played the note) per group. On a layer that hears every channel
// each channel plays its own phrases: the operations then take the note's channel as scope.
using legato_note_buffer = legato_history;

} // namespace dsp::sampler
