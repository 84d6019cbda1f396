#pragma once
// The tracks of one layer that a key (or the preview) starts and that follow the layer's later
// keys: MIDI-file zones, the preview, the arranger's and the arpeggiator's. Each block the
// layer processes them before the play-back list, so that the passes they start play at once.
// Zone and preview tracks come from pools filled at construction; a start finding its pool
// empty is refused (id 0) and counted.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "modulation/live_zone_track.h"
#include "modulation/midi_track.h"

namespace midi {

class arrange_engine {
public:
    static constexpr std::size_t default_zone_tracks = 64;
    static constexpr std::size_t default_preview_tracks = 2;

    arrange_engine(play_back_list* list, media_synchronization* clock, std::size_t zone_tracks = default_zone_tracks,
                   std::size_t preview_tracks = default_preview_tracks, std::size_t preview_events = 4096);
    arrange_engine(const arrange_engine&) = delete;
    arrange_engine& operator=(const arrange_engine&) = delete;
    virtual ~arrange_engine();

    // The engine owns the track from here on; the arranger and arpeggiator give theirs id 0.
    int32_t add_track(track* t);
    // Before a track's owner goes: the track stops and leaves the engine at once.
    void remove_track(track* t);

    // A key on a MIDI-file zone: the new track's id, or 0 when nothing was started (the live
    // flag and a region that is still playing for the key, or no free track).
    // On a layer that hears every channel the track belongs to the key's channel.
    int32_t start_zone_track(midi_base* layer, midi_region_ex* region, int32_t key, int32_t velocity,
                             int32_t frame_offset, int32_t transpose, int32_t cut, int32_t start_mode, bool midi_out,
                             bool key_velocity, bool live, const dsp::sampler::arranger_settings* settings,
                             int32_t channel = every_channel);
    int32_t start_preview_track(midi_base* layer, midi_region_ex* region, int32_t key, int32_t velocity,
                                int32_t frame_offset, int32_t transpose, int32_t cut, int32_t start_mode,
                                bool midi_out, bool key_velocity, const dsp::sampler::arranger_settings* settings,
                                bool own_tempo);

    // The key's channel, or every_channel on a layer that merges its channels (track::note_on).
    void note_on_tracks(int32_t key, int32_t velocity, int32_t frame_offset, int32_t channel = every_channel);
    // (-1, 0, 0) ends a preview.
    void notify_tracks(int32_t key, int32_t release_velocity, int32_t frame_offset, int32_t channel = every_channel);
    // All-sound-off on one channel: the tracks of that channel stop with their passes, which end
    // what they sound at once; the arranger's and arpeggiator's let go of that channel's keys.
    // every_channel stops every track and pass at once, as the layer's all-sound-off silences
    // every voice.
    void sound_off(int32_t channel);
    void stop_all_tracks();
    void process();
    bool is_track_active(int32_t id) const noexcept;

    std::size_t size() const noexcept { return tracks_.size(); }
    int64_t get_refused() const noexcept { return zone_pool_.refused() + preview_pool_.refused(); }
    play_back_list* get_play_back_list() const noexcept { return list_; }

private:
    // The setup of a new zone or preview track, with the next id.
    live_zone_track::setup make_setup(midi_base* layer, midi_region_ex* region, int32_t key, int32_t velocity,
                                      int32_t frame_offset, int32_t transpose, int32_t cut, int32_t start_mode,
                                      bool midi_out, bool key_velocity, bool live,
                                      const dsp::sampler::arranger_settings* settings, int32_t channel);

    play_back_list* list_;
    media_synchronization* clock_;
    object_pool<live_zone_track> zone_pool_;
    object_pool<live_preview_zone_track> preview_pool_;
    std::vector<track*> tracks_; // owned
    int32_t id_counter_ = 0;
};

} // namespace midi
