#pragma once
// The play-back tracks of one layer: every pass of a region that is playing, in start order.
// It owns a pool of region passes made outside the audio thread; a start finding the pool empty
// (or a region larger than the passes' storage) is refused and counted.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "modulation/midi_play_back_track.h"

namespace midi {

class play_back_list {
public:
    static constexpr std::size_t default_passes = 256;
    static constexpr std::size_t default_events = 4096;

    // Outside the audio thread: `passes` region passes with room for regions of `events` events.
    explicit play_back_list(media_synchronization* clock, std::size_t passes = default_passes,
                            std::size_t events = default_events);
    play_back_list(const play_back_list&) = delete;
    play_back_list& operator=(const play_back_list&) = delete;
    ~play_back_list();

    // Outside the audio thread, while the layer's block does not run: room in every pass for
    // regions of that many events (a zone's region is loaded, a sequencer's pattern grows).
    void reserve_events(std::size_t events);
    std::size_t get_event_capacity() const noexcept { return event_capacity_; }

    // Seeds the passes' generators: the layer gives its own, tests a fixed one.
    void set_random_seed(uint32_t seed) noexcept { seed_ = seed; }

    // The list owns the track from here on.
    void add(play_back_track* track);
    // Starts a region pass from the pool and adds it; false when refused.
    bool start_pass(const midi_play_back_track::setup& s);

    void note_off_by_id(int32_t id, int32_t frame_offset, int32_t release_velocity);
    void stop_by_id(int32_t id, int32_t frame_offset, int32_t release_velocity);
    // Every pass of the id ends before anything of the current block (play_back_track::cut).
    void cut_by_id(int32_t id) noexcept;
    void stop_all();
    void process();

    media_synchronization* get_clock() const noexcept { return clock_; }
    std::size_t size() const noexcept { return tracks_.size(); }
    const play_back_track* at(std::size_t i) const noexcept { return tracks_[i]; }
    // Starts refused for want of a free pass or of room for the region.
    int64_t get_refused() const noexcept { return refused_ + pool_.refused(); }
    std::size_t get_free_passes() const noexcept { return pool_.available(); }

private:
    media_synchronization* clock_;
    object_pool<midi_play_back_track> pool_;
    std::vector<play_back_track*> tracks_; // owned
    std::size_t event_capacity_ = 0;
    uint32_t seed_ = 1;
    uint32_t started_ = 0;
    int64_t refused_ = 0;
};

} // namespace midi
