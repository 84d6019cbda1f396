#pragma once
// The note generators a layer runs by itself in time. A track (MIDI-file zone, preview,
// arranger, arpeggiator) is started by a key, follows the layer's later keys and decides when
// material plays; a play-back track plays one pass of one region into the layer's MIDI input.
// Both run on the thread that renders their layer, inside its block and MIDI handling.
//
// Tracks the engine starts itself come from pools filled outside the audio thread: starting or
// ending one takes nothing from the heap, and an empty pool refuses the start.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "modulation/note_list.h"

class media_synchronization;

namespace midi {

class midi_region;

class track {
public:
    track(const track&) = delete;
    track& operator=(const track&) = delete;
    virtual ~track() = default;

    bool is_active() const noexcept { return active_; }
    int32_t get_id() const noexcept { return id_; }
    void set_id(int32_t id) noexcept { id_ = id; }

    // A key of the layer, with its channel (0..15) on a layer that hears every channel, where
    // each channel's keys are its own; every_channel on a layer that merges them.
    virtual void note_on(int32_t key, int32_t velocity, int32_t frame_offset, int32_t channel = every_channel) = 0;
    virtual void note_off(int32_t key, int32_t release_velocity, int32_t frame_offset,
                          int32_t channel = every_channel) = 0;
    virtual void stop() { active_ = false; }
    // All-sound-off on the channel (every_channel: on all): what the track holds of the channel
    // goes at once. True when the track stopped there, so that its passes are cut as well.
    virtual bool sound_off(int32_t channel);
    virtual void process_block() = 0;
    // Whether the track still plays the region after the given point, and where it ends (beats
    // from the block start). Tracks that play no region answer false.
    virtual bool is_playing_region(const midi_region* region, int32_t frame_offset, double& end);
    virtual bool is_playing_region_note(const midi_region* region, int32_t key, int32_t frame_offset, double& end,
                                        int32_t channel = every_channel);
    // Stops at the position (beats from the block start) when the track would still play then
    // and takes part in cutting.
    virtual bool stop_after(double position);

    // The list lets go of the track: a pooled one goes back to its pool, any other is deleted.
    virtual void dispose() noexcept { delete this; }

    // Whether a key or a reset of channel a concerns what belongs to channel b: on a layer that
    // merges its channels (either is every_channel) everything does.
    static bool same_channel(int32_t a, int32_t b) noexcept { return a == every_channel || b == every_channel || a == b; }

protected:
    track(media_synchronization* clock, int32_t id) noexcept : clock_(clock), id_(id) {}

    media_synchronization* clock_;
    int32_t id_;
    bool active_ = true;
};

class play_back_track {
public:
    play_back_track(const play_back_track&) = delete;
    play_back_track& operator=(const play_back_track&) = delete;
    virtual ~play_back_track() = default;

    bool is_active() const noexcept { return active_; }
    int32_t get_id() const noexcept { return id_; }

    virtual void stop() { active_ = false; }
    virtual void process_block() = 0;
    // Ends the pass at that frame of the current block.
    virtual void note_off(int32_t frame_offset, int32_t release_velocity) = 0;
    virtual void stop_at(int32_t frame_offset, int32_t release_velocity) { note_off(frame_offset, release_velocity); }
    // Ends the pass before anything of the current block: what it holds sounding ends at
    // frame 0, ahead of whatever the block plays there.
    virtual void cut() noexcept { active_ = false; }

    virtual void dispose() noexcept { delete this; }

protected:
    play_back_track(media_synchronization* clock, int32_t id, int32_t extra) noexcept
        : clock_(clock), id_(id), extra_(extra) {}

    media_synchronization* clock_;
    int32_t id_;
    int32_t extra_;
    bool active_ = true;
};

// A fixed set of objects made up front; handing one out or back touches no heap.
template <class T>
class object_pool {
public:
    object_pool() = default;
    object_pool(const object_pool&) = delete;
    object_pool& operator=(const object_pool&) = delete;

    // Outside the audio thread: makes objects with make() until count exist.
    template <class Make>
    void fill(std::size_t count, Make&& make) {
        free_.reserve(count);
        while (objects_.size() < count) {
            objects_.push_back(make());
            free_.push_back(objects_.back().get());
        }
    }
    // A free object, or null (counted) when all are out.
    T* take() noexcept {
        if (free_.empty()) {
            ++refused_;
            return nullptr;
        }
        T* object = free_.back();
        free_.pop_back();
        return object;
    }
    void give_back(T* object) noexcept { free_.push_back(object); } // room reserved by fill()
    // Every object, handed out or not, for sizing their storage outside the audio thread.
    template <class F>
    void for_each(F&& f) {
        for (auto& o : objects_) f(*o);
    }
    std::size_t capacity() const noexcept { return objects_.size(); }
    std::size_t available() const noexcept { return free_.size(); }
    int64_t refused() const noexcept { return refused_; }

private:
    std::vector<std::unique_ptr<T>> objects_;
    std::vector<T*> free_;
    int64_t refused_ = 0;
};

// Where a pooled object goes when its list lets go of it: back to its pool, or deleted when it
// was made on its own.
template <class T>
void give_back_or_delete(object_pool<T>* pool, T* object) noexcept {
    if (pool)
        pool->give_back(object);
    else
        delete object;
}

// One block of a track list: every track's work in list order, then the inactive ones let go
// of, in place and in order (a partition would take a buffer from the heap).
template <class Track>
void process_and_sweep(std::vector<Track*>& tracks) {
    for (std::size_t i = 0; i < tracks.size(); ++i) tracks[i]->process_block();
    std::size_t kept = 0;
    for (Track* t : tracks) {
        if (t->is_active())
            tracks[kept++] = t;
        else
            t->dispose();
    }
    tracks.resize(kept);
}

} // namespace midi
