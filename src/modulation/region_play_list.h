#pragma once
// The play list of a region: its events inside the played window (and on its grid) as 12-byte
// entries sorted by time, built once and then only read, by the audio thread among others.
// Lists are counted: whoever holds one took a reference, and the last release deletes it.
// A release on the audio thread must not free memory: release_deferred() queues the list for
// free_deferred(), which a non-audio thread calls.
#include <atomic>
#include <cstdint>
#include <vector>

#include "base/memory/reference_counter.h"
#include "modulation/midi_region.h"

namespace midi {

struct play_list_event {
    int32_t time = 0;   // ticks from the window start
    int32_t length = 0; // end - start of the source event
    uint8_t status = 0; // kind status plus channel
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    uint8_t data3 = 0;
};
static_assert(sizeof(play_list_event) == 12);

class region_play_list : public memory::reference_counter_ex {
public:
    // Jitter draws come from the list's own generator; this seed makes them repeatable.
    static constexpr uint32_t default_jitter_seed = 5489;

    region_play_list() = default;
    region_play_list(const region_play_list&) = delete;
    region_play_list& operator=(const region_play_list&) = delete;

    // Fills the list from the region's events in [start, end) that lie on the grid (with one
    // tick of tolerance; grid 0 keeps every event), each moved later by up to jitter_ticks.
    void build(const midi_region& region, int32_t jitter_ticks, double grid_beats,
               uint32_t jitter_seed = default_jitter_seed);

    // Room for a build from that many events, so that it takes no memory.
    void reserve(std::size_t events) { entries_.reserve(events); }

    const std::vector<play_list_event>& get_entries() const noexcept { return entries_; }
    int32_t get_resolution() const noexcept { return resolution_; }
    int32_t get_window_length() const noexcept { return window_length_; }
    int32_t get_change_counter() const noexcept { return change_counter_; }
    // The region's speed and play mode when the list was built: what a player on another
    // thread reads instead of the region's fields, which the editor may be writing.
    double get_speed_factor() const noexcept { return speed_factor_; }
    int32_t get_play_mode() const noexcept { return play_mode_; }
    // The window in beats at that speed; 0 without a resolution.
    double get_window_beats() const noexcept {
        return resolution_ > 0 ? double(window_length_) / resolution_ / speed_factor_ : 0.0;
    }

    void take_reference() const noexcept { add_reference(); }
    // Deletes the list when this was the last reference. Not on the audio thread.
    void release() const noexcept;
    // The same for the audio thread: a last reference queues the list instead of deleting it.
    void release_deferred() const noexcept;
    // Deletes the lists queued by release_deferred(); returns how many.
    static int32_t free_deferred() noexcept;

private:
    ~region_play_list() = default;

    std::vector<play_list_event> entries_;
    int32_t resolution_ = 0;
    int32_t window_length_ = 0;
    int32_t change_counter_ = 0;
    double speed_factor_ = 1.0;
    int32_t play_mode_ = 0;
    mutable region_play_list* next_deferred_ = nullptr;
};

} // namespace midi
