#include "modulation/arranger_track.h"

#include <algorithm>
#include <cmath>

#include "modulation/arranger_chords.h"
#include "modulation/arranger_dsp_module.h"
#include "modulation/media_synchronization.h"
#include "modulation/midi_play_back_track.h"
#include "modulation/play_back_list.h"

namespace dsp::sampler {

namespace {

// Scale rows of the harmoniser by relative root (in 0..11): a pattern written in major follows
// the scale that a major-like (flag 1) or minor (flag 2) chord on that degree implies.
constexpr int32_t k_major_rows[12] = {0, 10, 5, 11, 6, 1, 12, 7, 13, 8, 2, 9};
constexpr int32_t k_minor_rows[12] = {14, 0, 3, 15, 0, 16, 0, 4, 17, 0, 18, 0};

} // namespace

void arranger_track::start(arranger_dsp_module* module, midi::midi_base* layer, midi::play_back_list* list,
                           const uint8_t* note_table, media_synchronization* clock, int32_t start_mode,
                           int32_t options, midi::object_pool<arranger_track>* pool) noexcept {
    pool_ = pool;
    clock_ = clock;
    id_ = 0;
    active_ = true;
    in_use_ = true;
    layer_ = layer;
    module_ = module;
    list_ = list;
    settings_ = &module->settings_;
    held_.clear();
    chord_ = midi::chord{0, -1, 0};
    chord_dirty_ = false;
    note_table_ = note_table;
    next_start_ = change_time_ = change_key_ = pass_length_ = stop_position_ = position_ = cursor_ = 0.0;
    change_in_ = clock->get_block_count();
    last_key_ = 0;
    velocity_ = 127;
    slot_ = relative_root_ = pass_transpose_ = scale_row_ = scale_root_ = 0;
    retrigger_mode_ = start_mode == arranger_dsp_module::start_previous_bar ? arranger_dsp_module::start_next_count
                                                                            : start_mode;
    signature_ = bank_ = -1;
    change_count_ = change_snapshot_ = 0;
    release_velocity_ = 0;
    latch_ = (options & arranger_dsp_module::option_latch) != 0;
    stopped_ = false;
    midi_out_ = (options & arranger_dsp_module::option_midi_out) != 0;
    key_velocity_ = (options & arranger_dsp_module::option_key_velocity) != 0;
    previous_bar_pending_ = start_mode == arranger_dsp_module::start_previous_bar;
    continue_ = previous_bar_pending_ || (options & arranger_dsp_module::option_continue) != 0;
    module_->playing_.add_reference();
    counted_ = true;
}

double arranger_track::retrigger_position(const media_synchronization& clock, int32_t mode,
                                          int32_t frame_offset) noexcept {
    const double x = double(frame_offset) / clock.get_frames_per_beat();
    switch (mode) {
    case arranger_dsp_module::start_next_beat: return clock.beats_to_grid(1.0, x, 1.0);
    case arranger_dsp_module::start_next_count: return x + clock.beats_to_next_beat(1.0, x);
    case arranger_dsp_module::start_next_bar: return x + clock.beats_to_next_bar(1.0, x);
    default: return x;
    }
}

bool arranger_track::hears(int32_t key) const noexcept {
    if (key < 0 || key > 127) return false;
    return !note_table_ || note_table_[key] != 0;
}

void arranger_track::release_count() noexcept {
    if (!counted_) return;
    counted_ = false;
    module_->playing_ended();
}

void arranger_track::stop_at(double position) noexcept {
    stopped_ = true;
    stop_position_ = position;
    release_count();
}

void arranger_track::note_change(int32_t frame_offset) noexcept {
    change_time_ = retrigger_position(*clock_, retrigger_mode_, frame_offset);
    change_key_ = double(std::max(frame_offset, 0)) / clock_->get_frames_per_beat();
    change_in_ = clock_->get_block_count();
}

void arranger_track::note_on(int32_t key, int32_t velocity, int32_t frame_offset, int32_t channel) {
    if (!active_ || stopped_ || !hears(key)) return;
    note_change(frame_offset);
    const int32_t bank = module_->keyswitch_bank(key);
    if (bank != -1) {
        module_->playing_bank_ = bank;
        return;
    }
    held_.press_key(key, velocity, channel);
    chord_dirty_ = true; // recognised once, when the block comes
    last_key_ = key;
    velocity_ = velocity;
    ++change_count_;
    if (module_->has_option(arranger_dsp_module::option_follow))
        module_->edit_slot_ = module_->slot_for(current_chord(), false);
}

void arranger_track::note_off(int32_t key, int32_t release_velocity, int32_t frame_offset, int32_t channel) {
    if (!active_ || !hears(key)) return;
    const uint8_t rv = uint8_t(release_velocity < 0 ? 0 : release_velocity > 127 ? 127 : release_velocity);
    held_.lift_key(key, channel, rv);
    if (latch_ || stopped_) return;
    if (retrigger_mode_ == arranger_dsp_module::start_live_1 && held_.size() > 0) return;
    release_velocity_ = rv;
    note_change(frame_offset);
    chord_dirty_ = true;
    ++change_count_;
    if (held_.size() == 0) stop_at(double(frame_offset) / clock_->get_frames_per_beat());
}

bool arranger_track::sound_off(int32_t channel) {
    if (!active_) return false;
    held_.lift_channel(channel);
    chord_dirty_ = true;
    ++change_count_;
    // Nothing held any more, a latched chord included: the passes end where the block begins.
    if (held_.size() == 0 && !stopped_) stop_at(0.0);
    return false;
}

void arranger_track::stop() {
    release_count();
    active_ = false;
}

void arranger_track::dispose() noexcept {
    release_count();
    active_ = false;
    in_use_ = false;
    layer_ = nullptr;
    list_ = nullptr;
    midi::give_back_or_delete(pool_, this);
}

const midi::chord& arranger_track::current_chord() noexcept {
    if (chord_dirty_) {
        chord_ = midi::classify_chord(held_);
        chord_dirty_ = false;
    }
    return chord_;
}

arranger_track::chord_view arranger_track::view() noexcept {
    current_chord();
    const int32_t mode = module_->mode_;
    const bool harmoniser = module_->has_option(arranger_dsp_module::option_harmoniser);
    const bool keyed = mode == arranger_dsp_module::mode_complex ||
                       (harmoniser && (mode == arranger_dsp_module::mode_easy || mode == arranger_dsp_module::mode_medium));
    chord_view v;
    v.q = keyed ? int32_t(module_->key_) : 0;
    v.e = chord_.root - v.q;
    v.signature = chord_.root < 0 ? -1 : v.e * 256 + chord_.type;
    return v;
}

void arranger_track::start_pass(double t, int32_t slot, double position, double not_before) noexcept {
    const double frames_per_beat = clock_->get_frames_per_beat();
    list_->note_off_by_id(id_, int32_t(std::max(t, not_before) * frames_per_beat), release_velocity_);
    slot_ = 0;
    cursor_ = t;
    position_ = position;
    if (slot == 0) return;

    synchronization::scoped_lock<synchronization::spin_lock> hold(module_->lock_);
    midi::midi_region_ex* region = module_->pattern_locked(module_->playing_bank_, slot);
    if (!region) region = &module_->empty_region_;
    midi::region_play_list* play = region->get_play_list();
    if (!play) return;
    const double window = double(play->get_window_length());
    const int32_t ticks = play->get_resolution();
    const bool has_events = !play->get_entries().empty();
    play->release_deferred();
    const double length = ticks > 0 ? window / ticks / midi::speed_factor_of(settings_->speed) : 0.0;
    // A pattern without events (or without length) plays nothing; the position moves on.
    if (!has_events || !(length > 0.0)) return;

    const double ms = 1.0 / clock_->get_ms_per_beat();
    // A place before the pattern's start (the host looped back past it) counts in whole turns too.
    if (position + ms >= length || position < 0.0) position -= std::floor((position + ms) / length) * length;
    if (position < 0.0) position = 0.0;

    midi::midi_play_back_track::setup pass;
    pass.layer = layer_;
    pass.region = region;
    pass.velocity = velocity_;
    pass.clock = clock_;
    pass.id = id_;
    pass.start_delay = t;
    pass.start_offset = position;
    pass.not_before = not_before;
    pass.transpose = pass_transpose_;
    pass.midi_out = midi_out_;
    pass.key_velocity = key_velocity_;
    pass.settings = settings_;
    pass.use_settings = true;
    pass.scale_index = scale_row_;
    pass.scale_root = scale_root_;
    list_->start_pass(pass); // a refused pass is counted by the list; the track goes on
    slot_ = slot;
    position_ = position;
    pattern_length_ = length;
    pattern_tick_ = length / window;
    pass_length_ = length - position;
    next_start_ = t + pass_length_;
}

void arranger_track::keep_place(double jump) noexcept {
    if (stopped_ || slot_ == 0 || !(pattern_length_ > 0.0) || !(pattern_tick_ > 0.0)) return;
    const double length = pattern_length_;
    const auto wrapped = [length](double at) { return at - std::floor(at / length) * length; };
    const double was = wrapped(position_);
    const double now = wrapped(position_ + jump);
    const double tolerance = media_synchronization::relocation_tolerance_ms / clock_->get_ms_per_beat();
    const double apart = std::fabs(now - was);
    if (apart < tolerance || length - apart < tolerance) return;
    list_->cut_by_id(id_);
    // A pass starts at a whole tick of its pattern: the first one after that point, a moment later.
    const double whole = std::ceil(now / pattern_tick_ - 1e-6) * pattern_tick_;
    start_pass(whole - now, slot_, whole);
}

void arranger_track::process_block() {
    if (!active_) return;
    const uint64_t block_count = clock_->get_block_count();
    if (clock_->is_relocated()) {
        keep_place(clock_->get_relocation());
    } else if (const double drift = clock_->get_drift(); drift != 0.0) {
        // The host's tempo changed inside the last block: what was planned from its start
        // shifts by what that made of the host's position. A change taken in this block
        // counted from this block's start already.
        next_start_ -= drift;
        position_ += drift;
        if (change_in_ != block_count) change_time_ -= drift;
    }
    // The change's key, where it came in this block: nothing of its pattern sounds before it.
    const double change_key = change_in_ == block_count ? change_key_ : 0.0;
    const double block = clock_->get_position_advance();
    const double b = stopped_ && stop_position_ < block ? stop_position_ : block;
    const chord_view now = view();
    const double ms = 1.0 / clock_->get_ms_per_beat();
    cursor_ = 0.0;

    for (int32_t started = 0; started < max_passes_per_block; ++started) {
        const bool end_due = slot_ != 0 && next_start_ < b;
        const bool change_pending = now.signature != signature_ || module_->playing_bank_ != bank_ ||
                                    change_count_ != change_snapshot_;
        const bool change_due = change_pending && change_time_ < b;
        // A change within 1 ms of the pass end takes its place, also when rounding puts the
        // change just into the next block: the pattern would otherwise start twice.
        const bool change_close = change_pending && change_time_ < b + ms;
        if (end_due && (!change_close || next_start_ + ms < change_time_)) {
            double offset = 0.0;
            if (previous_bar_pending_) {
                offset = clock_->position_in_bar(3.0, next_start_);
                previous_bar_pending_ = false;
            }
            start_pass(next_start_, slot_, offset);
            continue;
        }
        if (!change_due) break;

        // Never before a pass this block started; before the block start (a beat just before
        // the key at its first frame) the pattern keeps that beat's grid.
        const double t = change_time_ > cursor_ || started == 0 ? change_time_ : cursor_;
        position_ = slot_ != 0 && continue_ ? position_ + (t - cursor_) : 0.0;
        cursor_ = t;
        const bool same = now.signature == signature_ && module_->playing_bank_ == bank_;
        if (held_.size() == 0 || (latch_ && same)) {
            change_snapshot_ = change_count_;
            if (!stopped_) stop_at(std::max(t, change_key));
            break;
        }
        const int32_t mode = module_->mode_;
        int32_t slot;
        {
            synchronization::scoped_lock<synchronization::spin_lock> hold(module_->lock_);
            slot = module_->slot_for(chord_, true);
        }
        signature_ = now.signature;
        bank_ = module_->playing_bank_;
        change_snapshot_ = change_count_;
        relative_root_ = now.e;
        const int32_t e_class = pitch_class_of(now.e);
        const bool octave_term = mode != arranger_dsp_module::mode_complex ||
                                 module_->has_option(arranger_dsp_module::option_octave_follow);
        const int32_t h = mode == arranger_dsp_module::mode_complex  ? e_class
                          : mode == arranger_dsp_module::mode_single ? now.e - 60
                                                                     : 0;
        pass_transpose_ = now.q + (octave_term ? now.e - h - 60 : 0);
        scale_row_ = 0;
        if (module_->has_option(arranger_dsp_module::option_harmoniser) &&
            (mode == arranger_dsp_module::mode_easy || mode == arranger_dsp_module::mode_medium)) {
            if (chord_.flag == 1) scale_row_ = k_major_rows[e_class];
            if (chord_.flag == 2) scale_row_ = k_minor_rows[e_class];
        }
        scale_root_ = now.q;
        start_pass(t, slot, position_, change_key);
    }

    if (stopped_) {
        if (stop_position_ >= block) {
            stop_position_ -= block;
        } else {
            list_->stop_by_id(id_, int32_t(stop_position_ * clock_->get_frames_per_beat()), release_velocity_);
            active_ = false;
            return;
        }
    }
    position_ += block - cursor_;
    next_start_ -= block;
    change_time_ -= block;
}

} // namespace dsp::sampler
