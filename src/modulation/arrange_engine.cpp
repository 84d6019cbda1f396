#include "modulation/arrange_engine.h"

#include "modulation/midi_play_back_track.h"
#include "modulation/play_back_list.h"

namespace midi {

arrange_engine::arrange_engine(play_back_list* list, media_synchronization* clock, std::size_t zone_tracks,
                               std::size_t preview_tracks, std::size_t preview_events)
    : list_(list), clock_(clock) {
    zone_pool_.fill(zone_tracks, [] { return std::make_unique<live_zone_track>(); });
    preview_pool_.fill(preview_tracks, [preview_events] {
        auto t = std::make_unique<live_preview_zone_track>();
        t->reserve(preview_events);
        return t;
    });
    // Room for every pooled track plus as many added by the arranger and arpeggiator.
    tracks_.reserve(2 * (zone_tracks + preview_tracks));
}

arrange_engine::~arrange_engine() {
    for (track* t : tracks_) t->dispose();
    tracks_.clear();
}

int32_t arrange_engine::add_track(track* t) {
    if (!t) return 0;
    tracks_.push_back(t);
    return t->get_id();
}

void arrange_engine::remove_track(track* t) {
    for (std::size_t i = 0; i < tracks_.size(); ++i) {
        if (tracks_[i] != t) continue;
        tracks_.erase(tracks_.begin() + std::ptrdiff_t(i));
        t->stop();
        t->dispose();
        return;
    }
}

live_zone_track::setup arrange_engine::make_setup(midi_base* layer, midi_region_ex* region, int32_t key,
                                                  int32_t velocity, int32_t frame_offset, int32_t transpose,
                                                  int32_t cut, int32_t start_mode, bool midi_out, bool key_velocity,
                                                  bool live, const dsp::sampler::arranger_settings* settings,
                                                  int32_t channel) {
    live_zone_track::setup s;
    s.layer = layer;
    s.list = list_;
    s.clock = clock_;
    s.region = region;
    s.id = ++id_counter_;
    s.key = key;
    s.velocity = velocity;
    s.frame_offset = frame_offset;
    s.live = live;
    s.transpose = transpose;
    s.cut = cut;
    s.start_mode = start_mode;
    s.midi_out = midi_out;
    s.key_velocity = key_velocity;
    s.settings = settings;
    s.channel = channel;
    return s;
}

int32_t arrange_engine::start_zone_track(midi_base* layer, midi_region_ex* region, int32_t key, int32_t velocity,
                                         int32_t frame_offset, int32_t transpose, int32_t cut, int32_t start_mode,
                                         bool midi_out, bool key_velocity, bool live,
                                         const dsp::sampler::arranger_settings* settings, int32_t channel) {
    if (!region) return 0;
    double end = 0.0;
    if (live)
        for (track* t : tracks_)
            if (t->is_playing_region_note(region, key, frame_offset, end, channel)) return 0;
    if (cut) {
        const double p = region_start_position(*clock_, *region, frame_offset, start_mode);
        for (track* t : tracks_) t->stop_after(p);
    }
    live_zone_track* t = zone_pool_.take();
    if (!t) return 0;
    const live_zone_track::setup s = make_setup(layer, region, key, velocity, frame_offset, transpose, cut, start_mode,
                                                midi_out, key_velocity, live, settings, channel);
    t->start(s, &zone_pool_);
    tracks_.push_back(t);
    return s.id;
}

int32_t arrange_engine::start_preview_track(midi_base* layer, midi_region_ex* region, int32_t key, int32_t velocity,
                                            int32_t frame_offset, int32_t transpose, int32_t cut,
                                            int32_t start_mode, bool midi_out, bool key_velocity,
                                            const dsp::sampler::arranger_settings* settings, bool own_tempo) {
    if (!region) return 0;
    live_preview_zone_track* t = preview_pool_.take();
    if (!t) return 0;
    const live_zone_track::setup s = make_setup(layer, region, key, velocity, frame_offset, transpose, cut, start_mode,
                                                midi_out, key_velocity, false, settings, every_channel);
    t->start(s, own_tempo, &preview_pool_);
    tracks_.push_back(t);
    return s.id;
}

void arrange_engine::note_on_tracks(int32_t key, int32_t velocity, int32_t frame_offset, int32_t channel) {
    for (track* t : tracks_) t->note_on(key, velocity, frame_offset, channel);
}

void arrange_engine::notify_tracks(int32_t key, int32_t release_velocity, int32_t frame_offset, int32_t channel) {
    for (track* t : tracks_) t->note_off(key, release_velocity, frame_offset, channel);
}

void arrange_engine::sound_off(int32_t channel) {
    if (channel == every_channel) {
        stop_all_tracks();
        if (list_) list_->stop_all();
        return;
    }
    // A stopped track leaves at the next process; its passes end before this block sounds.
    for (track* t : tracks_)
        if (t->sound_off(channel) && t->get_id() != 0 && list_) list_->cut_by_id(t->get_id());
}

void arrange_engine::stop_all_tracks() {
    for (track* t : tracks_) {
        t->stop();
        t->dispose();
    }
    tracks_.clear();
}

void arrange_engine::process() { process_and_sweep(tracks_); }

bool arrange_engine::is_track_active(int32_t id) const noexcept {
    for (const track* t : tracks_)
        if (t->get_id() == id) return t->is_active();
    return false;
}

} // namespace midi
