#pragma once
// The tracks that play a region for a key: a MIDI-file zone's (started by the key, looping,
// ending on its release or, in live mode, on its next press) and the preview's (the MIDI file
// view and the browser, optionally on a clock of its own at the region's tempo). Each schedules
// passes of the region as play-back tracks in the layer's play-back list.
//
// On a layer that hears every channel a zone track belongs to the channel of its key: only that
// channel's release, next press or all-sound-off ends it.
//
// Every zone track counts once in its region's playing count, from its start to its stop or
// its end, whichever comes first.
#include <cstdint>

#include "modulation/media_synchronization.h"
#include "modulation/midi_region_ex.h"
#include "modulation/midi_track.h"

namespace dsp::sampler {
struct arranger_settings;
}

namespace midi {

class midi_base;
class play_back_list;

class live_zone_track final : public track {
public:
    // Where the play mode lets a released key end the pass that is playing (normal mode).
    static constexpr int32_t play_to_end = 2;
    // Passes started in one block at most: a window of a few ticks must not stall the block.
    static constexpr int32_t max_passes_per_block = 16;

    struct setup {
        midi_base* layer = nullptr;
        play_back_list* list = nullptr;
        media_synchronization* clock = nullptr;
        midi_region_ex* region = nullptr;
        int32_t id = 0;
        int32_t key = 0;
        int32_t velocity = 127;
        int32_t frame_offset = 0;
        bool live = false;
        int32_t transpose = 0;
        int32_t cut = 0;
        int32_t start_mode = 0;
        bool midi_out = false;
        bool key_velocity = false;
        const dsp::sampler::arranger_settings* settings = nullptr;
        // The key's channel on a layer that hears every channel, else every_channel.
        int32_t channel = every_channel;
    };

    live_zone_track() noexcept : track(nullptr, 0) { active_ = false; }
    ~live_zone_track() override { release_count(); }

    // Counts the track in its region. A pool hands the track back to itself on dispose().
    void start(const setup& s, object_pool<live_zone_track>* pool) noexcept;

    void note_on(int32_t key, int32_t velocity, int32_t frame_offset, int32_t channel = every_channel) override;
    void note_off(int32_t key, int32_t release_velocity, int32_t frame_offset,
                  int32_t channel = every_channel) override;
    bool sound_off(int32_t channel) override;
    void process_block() override;
    bool is_playing_region(const midi_region* region, int32_t frame_offset, double& end) override;
    bool is_playing_region_note(const midi_region* region, int32_t key, int32_t frame_offset, double& end,
                                int32_t channel = every_channel) override;
    bool stop_after(double position) override;
    void dispose() noexcept override;
    // Leaves the region (its count lowered when still held); the track can be started again.
    void finish() noexcept;

    bool is_stopped() const noexcept { return stopped_; }
    bool is_finished() const noexcept { return finished_; }
    double get_next_start() const noexcept { return next_start_; }
    double get_pass_length() const noexcept { return pass_length_; }
    const midi_region_ex* get_region() const noexcept { return region_; }

private:
    // The window in beats and the play mode, read from the region's current play list rather
    // than from the region's fields, which the editor may be writing.
    struct region_snapshot {
        double window;
        int32_t play_mode;
        double tick = 0.0; // beats of one tick, at the region's speed
    };
    region_snapshot snapshot() const noexcept;
    void stop_at_beat(double position) noexcept;
    void release_count() noexcept;
    // The host moved its position by `jump` beats at this block's start: a looping track goes
    // on from where its pattern falls in the host's song time, its passes cut at once.
    void keep_place(double jump) noexcept;

    object_pool<live_zone_track>* pool_ = nullptr;
    midi_base* layer_ = nullptr;
    midi_region_ex* region_ = nullptr;
    play_back_list* list_ = nullptr;
    double next_start_ = 0.0;
    double pass_length_ = 0.0;
    int32_t key_ = 0;
    int32_t channel_ = every_channel;
    int32_t velocity_ = 0;
    int32_t play_mode_ = 0;
    bool live_ = false;
    uint8_t release_velocity_ = 0;
    double stop_position_ = 0.0;
    bool stopped_ = false;
    bool finished_ = false;
    int32_t transpose_ = 0;
    int32_t cut_ = 0;
    int32_t start_mode_ = 0;
    bool midi_out_ = false;
    bool key_velocity_ = false;
    const dsp::sampler::arranger_settings* settings_ = nullptr;
    bool previous_bar_pending_ = false;
    // Beats into the window at which the next pass starts after a relocation; -1 for none.
    double restart_offset_ = -1.0;
    uint64_t started_in_ = 0; // the clock's block count at the start
    // Beats from the start block's start of the key: no pass sounds before it there.
    double not_before_ = 0.0;
    int32_t trigger_frame_ = -1;
    bool counted_ = false;
};

class live_preview_zone_track final : public track {
public:
    live_preview_zone_track() noexcept : track(nullptr, 0) { active_ = false; }

    // Outside the audio thread: room in the region copy for regions of that many events.
    void reserve(std::size_t events);
    // Copies the region (sharing its play list) and starts the embedded zone track on the
    // layer's clock, or on a clock of its own at the region's tempo.
    void start(const live_zone_track::setup& s, bool own_clock, object_pool<live_preview_zone_track>* pool) noexcept;

    void note_on(int32_t key, int32_t velocity, int32_t frame_offset, int32_t channel = every_channel) override;
    void note_off(int32_t key, int32_t release_velocity, int32_t frame_offset,
                  int32_t channel = every_channel) override;
    void stop() override;
    void process_block() override;
    bool is_playing_region(const midi_region* region, int32_t frame_offset, double& end) override;
    bool is_playing_region_note(const midi_region* region, int32_t key, int32_t frame_offset, double& end,
                                int32_t channel = every_channel) override;
    bool stop_after(double position) override;
    void dispose() noexcept override;

    const media_synchronization& get_own_clock() const noexcept { return own_clock_; }

private:
    object_pool<live_preview_zone_track>* pool_ = nullptr;
    midi_region_ex region_;
    media_synchronization own_clock_;
    bool use_own_clock_ = false;
    live_zone_track track_;
};

} // namespace midi
