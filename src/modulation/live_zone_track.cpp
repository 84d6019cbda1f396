#include "modulation/live_zone_track.h"

#include <algorithm>
#include <cmath>

#include "modulation/media_synchronization.h"
#include "modulation/midi_play_back_track.h"
#include "modulation/play_back_list.h"

namespace midi {

// ---- zone track ----

void live_zone_track::start(const setup& s, object_pool<live_zone_track>* pool) noexcept {
    pool_ = pool;
    clock_ = s.clock;
    started_in_ = s.clock->get_block_count();
    id_ = s.id;
    active_ = true;
    layer_ = s.layer;
    region_ = s.region;
    list_ = s.list;
    key_ = s.key;
    channel_ = s.channel;
    velocity_ = s.velocity;
    live_ = s.live;
    release_velocity_ = 0;
    stop_position_ = 0.0;
    stopped_ = false;
    finished_ = false;
    transpose_ = s.transpose;
    cut_ = s.cut;
    start_mode_ = s.start_mode;
    midi_out_ = s.midi_out;
    key_velocity_ = s.key_velocity;
    settings_ = s.settings;
    next_start_ = region_start_position(*s.clock, *s.region, s.frame_offset, s.start_mode);
    not_before_ = double(std::max(s.frame_offset, 0)) / s.clock->get_frames_per_beat();
    const region_snapshot now = snapshot();
    play_mode_ = now.play_mode;
    pass_length_ = now.window;
    previous_bar_pending_ = s.start_mode == 8;
    restart_offset_ = -1.0;
    trigger_frame_ = s.frame_offset;
    region_->playing.add_reference();
    counted_ = true;
}

live_zone_track::region_snapshot live_zone_track::snapshot() const noexcept {
    region_snapshot now{0.0, play_mode_};
    if (region_play_list* list = region_->get_play_list()) {
        now.window = list->get_window_beats();
        now.play_mode = list->get_play_mode();
        const double ticks_per_beat = double(list->get_resolution()) * list->get_speed_factor();
        if (ticks_per_beat > 0.0) now.tick = 1.0 / ticks_per_beat;
        list->release_deferred();
    }
    return now;
}

void live_zone_track::release_count() noexcept {
    if (!counted_) return;
    counted_ = false;
    region_->playing.remove_reference();
}

void live_zone_track::finish() noexcept {
    release_count();
    active_ = false;
    layer_ = nullptr;
    list_ = nullptr;
}

void live_zone_track::dispose() noexcept {
    finish();
    give_back_or_delete(pool_, this);
}

void live_zone_track::stop_at_beat(double position) noexcept {
    stopped_ = true;
    stop_position_ = position;
    release_count();
}

void live_zone_track::note_on(int32_t key, int32_t, int32_t frame_offset, int32_t channel) {
    // In live mode the next press of the key ends the track; the press that started it does not.
    if (!active_ || !live_ || key != key_ || !same_channel(channel, channel_) || frame_offset == trigger_frame_)
        return;
    release_velocity_ = 0;
    if (!stopped_) stop_at_beat(double(frame_offset) / clock_->get_frames_per_beat());
}

void live_zone_track::note_off(int32_t key, int32_t release_velocity, int32_t frame_offset, int32_t channel) {
    if (!active_ || live_ || key != key_ || !same_channel(channel, channel_)) return;
    release_velocity_ = uint8_t(release_velocity);
    if (!stopped_) stop_at_beat(double(frame_offset) / clock_->get_frames_per_beat());
}

bool live_zone_track::sound_off(int32_t channel) {
    if (!active_ || !same_channel(channel, channel_)) return false;
    stop();
    return true;
}

void live_zone_track::keep_place(double jump) noexcept {
    // A track that plays once, or that a release is ending, goes on as it is.
    if (stopped_ || finished_ || play_mode_ != midi_region::play_loop) return;
    const region_snapshot region = snapshot();
    const double window = region.window;
    if (!(window > 0.0) || !(region.tick > 0.0)) return;
    // Where in its window the pattern stands at the block start, before and after the move.
    const auto wrapped = [window](double at) { return at - std::floor(at / window) * window; };
    const double was = wrapped(-next_start_);
    const double now = wrapped(-next_start_ + jump);
    const double tolerance = media_synchronization::relocation_tolerance_ms / clock_->get_ms_per_beat();
    const double apart = std::fabs(now - was);
    if (apart < tolerance || window - apart < tolerance) return;
    list_->cut_by_id(id_);
    // A pass starts at a whole tick of its window: the first one after that point, a moment later.
    const double whole = std::ceil(now / region.tick - 1e-6) * region.tick;
    next_start_ = whole - now;
    restart_offset_ = whole < window - tolerance ? whole : 0.0;
    if (restart_offset_ == 0.0) next_start_ = window - now;
    previous_bar_pending_ = false;
}

void live_zone_track::process_block() {
    if (!active_) return;
    trigger_frame_ = -1;
    // A track started in this block took its times from the block's clock already. Otherwise
    // a host that moved takes the pattern to its place in the song time, and one whose tempo
    // changed inside the last block shifts the next pass by what that made of its position
    // (the passes playing shift themselves).
    const bool first_block = clock_->get_block_count() == started_in_;
    if (!first_block) {
        if (clock_->is_relocated())
            keep_place(clock_->get_relocation());
        else
            next_start_ -= clock_->get_drift();
    }
    const double block = clock_->get_position_advance();
    double b = block;
    if (stopped_ && stop_position_ < b) b = stop_position_; // no pass starts after a stop

    if (!finished_) {
        const double window = next_start_ < b ? snapshot().window : 0.0;
        int32_t started = 0;
        while (next_start_ < b) {
            if (started == max_passes_per_block) {
                // Passes too short to play one by one: skip the rest of this block's.
                next_start_ += std::ceil((b - next_start_) / pass_length_) * pass_length_;
                break;
            }
            double offset = 0.0;
            if (restart_offset_ >= 0.0) {
                offset = restart_offset_;
                restart_offset_ = -1.0;
            } else if (previous_bar_pending_) {
                offset = clock_->position_in_bar(3.0, next_start_);
                previous_bar_pending_ = false;
                if (window > 0.0 && offset >= window) offset = std::fmod(offset, window);
            }
            midi_play_back_track::setup pass;
            pass.layer = layer_;
            pass.region = region_;
            pass.velocity = velocity_;
            pass.clock = clock_;
            pass.id = id_;
            pass.start_delay = next_start_;
            pass.start_offset = offset;
            if (first_block) pass.not_before = not_before_;
            pass.transpose = transpose_;
            pass.midi_out = midi_out_;
            pass.key_velocity = key_velocity_;
            pass.settings = settings_;
            list_->start_pass(pass); // a refused pass is counted by the list; the track goes on
            ++started;
            pass_length_ = window - offset;
            if (play_mode_ == midi_region::play_loop && pass_length_ > 0.0) {
                next_start_ += pass_length_;
            } else {
                next_start_ += std::max(pass_length_, 0.0);
                finished_ = true;
                break;
            }
        }
    }

    if (stopped_ && stop_position_ < block) {
        // Normal mode with play mode 2 lets the pass that plays end by itself.
        if (play_mode_ != play_to_end || live_)
            list_->note_off_by_id(id_, int32_t(stop_position_ * clock_->get_frames_per_beat()), release_velocity_);
        active_ = false;
        return;
    }
    if (finished_ && next_start_ <= block) {
        active_ = false;
        return;
    }
    next_start_ -= block;
    if (stopped_) stop_position_ -= block;
}

bool live_zone_track::is_playing_region(const midi_region* region, int32_t frame_offset, double& end) {
    end = 0.0;
    if (!live_ || !active_ || region != region_) return false;
    end = next_start_ + (finished_ ? 0.0 : pass_length_);
    const double x = double(frame_offset) / clock_->get_frames_per_beat();
    if (stopped_ && stop_position_ <= x) return false;
    return end > x;
}

bool live_zone_track::is_playing_region_note(const midi_region* region, int32_t key, int32_t frame_offset,
                                             double& end, int32_t channel) {
    end = 0.0;
    return key == key_ && same_channel(channel, channel_) && is_playing_region(region, frame_offset, end);
}

bool live_zone_track::stop_after(double position) {
    if (!active_ || stopped_ || !cut_) return false;
    if (!(position < next_start_ + (finished_ ? 0.0 : pass_length_))) return false;
    stop_at_beat(position);
    return true;
}

// ---- preview ----

void live_preview_zone_track::reserve(std::size_t events) {
    region_.reserve_events(events);
    region_.name.reserve(midi_region::max_name_length + 1);
}

void live_preview_zone_track::start(const live_zone_track::setup& s, bool own_clock,
                                    object_pool<live_preview_zone_track>* pool) noexcept {
    pool_ = pool;
    clock_ = s.clock;
    id_ = s.id;
    active_ = true;
    region_.assign_shared(*s.region);
    use_own_clock_ = own_clock;
    live_zone_track::setup embedded = s;
    embedded.region = &region_;
    embedded.live = false;
    if (own_clock) {
        // The region's tempo and signature from position 0, at the layer's sample rate.
        own_clock_ = media_synchronization();
        own_clock_.set_sample_rate(s.clock->get_sample_rate());
        own_clock_.set_tempo(region_.tempo);
        own_clock_.sync_to_host(0, {region_.signature.numerator, region_.signature.denominator}, 0.0, 0.0);
        own_clock_.set_mode(media_synchronization::mode_own_tempo);
        embedded.clock = &own_clock_;
    }
    track_.start(embedded, nullptr);
    track_.set_id(id_);
}

void live_preview_zone_track::note_on(int32_t key, int32_t velocity, int32_t frame_offset, int32_t channel) {
    track_.note_on(key, velocity, frame_offset, channel);
}

void live_preview_zone_track::note_off(int32_t key, int32_t release_velocity, int32_t frame_offset,
                                       int32_t channel) {
    track_.note_off(key, release_velocity, frame_offset, channel);
}

void live_preview_zone_track::stop() {
    track_.stop();
    active_ = false;
}

void live_preview_zone_track::process_block() {
    if (!active_) return;
    if (use_own_clock_) {
        const media_synchronization& layer_clock = *clock_;
        const int32_t frames = layer_clock.get_mode() == media_synchronization::mode_midi_clock
                                   ? layer_clock.get_block_length()
                                   : layer_clock.get_update_frames();
        own_clock_.set_block_size(frames);
        track_.process_block();
        own_clock_.advance();
    } else {
        track_.process_block();
    }
    active_ = track_.is_active();
}

bool live_preview_zone_track::is_playing_region(const midi_region* region, int32_t frame_offset, double& end) {
    return track_.is_playing_region(region, frame_offset, end);
}

bool live_preview_zone_track::is_playing_region_note(const midi_region* region, int32_t key, int32_t frame_offset,
                                                     double& end, int32_t channel) {
    return track_.is_playing_region_note(region, key, frame_offset, end, channel);
}

bool live_preview_zone_track::stop_after(double position) { return track_.stop_after(position); }

void live_preview_zone_track::dispose() noexcept {
    track_.finish();
    active_ = false;
    give_back_or_delete(pool_, this);
}

} // namespace midi
