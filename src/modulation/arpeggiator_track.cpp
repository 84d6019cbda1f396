#include "modulation/arpeggiator_track.h"

#include <algorithm>
#include <cmath>

#include "modulation/media_synchronization.h"
#include "modulation/midi_base.h"
#include "modulation/midi_message.h"
#include "modulation/region_note_lengths.h"

namespace dsp::sampler {

namespace {

constexpr double sync_tolerance_ms = 3.0;
constexpr double sixteenth = 0.25;
// The shortest step: a step of no length (a speed or pattern without one) would never leave
// the block.
constexpr double shortest_step_ms = 1.0;

// A step is posted at the frame its time falls on; rounding errors of the beat arithmetic far
// below this must not move it to the frame before.
constexpr double frame_rounding = 1e-6;

// Swing at a point f (0..1) of a beat counted from the first step: the first half stretched by
// the factor o, the second compressed by 2 - o. The shift of the step from the straight grid.
double swing_shift(double f, double o) noexcept { return (f < 0.5 ? o * f : 0.5 * o + (f - 0.5) * (2.0 - o)) - f; }

// Up & down over k octaves: its steps in the octave and order tables.
constexpr arpeggiator_track::step_range k_up_down[5] = {{10, 12}, {12, 16}, {16, 22}, {22, 30}, {0, 10}};

} // namespace

arpeggiator_track::step_range arpeggiator_track::range_of(int32_t direction, int32_t octaves) noexcept {
    const int32_t k = std::clamp(octaves, 1, 5);
    switch (direction) {
    case 1: return {10 - k, 10};
    case 2: return k_up_down[k - 1];
    default: return {0, k};
    }
}

arpeggiator_track::arpeggiator_track() : track(nullptr, 0) { active_ = false; }

void arpeggiator_track::start(arpeggiator_dsp_module* module, midi::midi_base* layer, int32_t velocity,
                              const uint8_t* note_table, int32_t frame_offset,
                              std::shared_ptr<const arpeggiator_pattern_steps> steps,
                              midi::object_pool<arpeggiator_track>* pool) noexcept {
    pool_ = pool;
    clock_ = module->get_clock();
    started_in_ = clock_->get_block_count();
    id_ = 0;
    active_ = true;
    in_use_ = true;
    layer_ = layer;
    module_ = module;
    note_table_ = note_table;
    velocity_ = std::clamp(velocity, 0, 127);
    held_.clear();
    playing_.clear();
    key_change_count_ = 0;

    const double key = double(std::max(frame_offset, 0)) / clock_->get_frames_per_beat();
    double t = key;
    if (module->has_option(arpeggiator_dsp_module::option_sync)) t += clock_->beats_to_next_beat(sync_tolerance_ms, t);
    const int32_t delay = module->get_start_delay();
    if (delay != -1) t += midi::region_note_length_beats(delay);

    swing_factor_ = 1.0 + 0.003 * double(module->get_swing());
    speed_factor_ = arpeggiator_dsp_module::speed_factor(module->get_speed());
    one_cycle_ = module->get_loop_mode();
    midi_out_ = module->has_option(arpeggiator_dsp_module::option_midi_out);
    steps_ = std::move(steps);
    pattern_index_ = -1;
    pattern_count_ = 0;
    first_step_ = 0;
    step_limit_ = 1;
    rotate_ = false;
    order_ = order_by_step;
    if (steps_ && steps_->size() > 1) {
        mode_ = arpeggiator_dsp_module::mode_midi_file;
        pattern_count_ = int32_t(steps_->size() - 1);
        t += steps_->front().beats;
        order_ = order_ascending;
    } else {
        steps_.reset();
        mode_ = module->get_mode();
        // Outside the MIDI-file mode a stored -1 (or a mode no menu offers) plays as "none".
        if (mode_ < 0 || mode_ >= arpeggiator_dsp_module::mode_count) mode_ = arpeggiator_dsp_module::mode_none;
        if (mode_ != arpeggiator_dsp_module::mode_none) {
            const step_range range = range_of((mode_ - 1) % 3, module->get_octaves());
            first_step_ = range.first;
            step_limit_ = range.limit;
            switch ((mode_ - 1) / 3) {
            case 0: order_ = order_by_step; break;
            case 1: order_ = order_as_played; break;
            case 2: order_ = order_by_step, rotate_ = true; break;
            case 3: order_ = order_ascending, rotate_ = true; break;
            default: order_ = order_descending, rotate_ = true; break;
            }
        }
    }
    step_index_ = first_step_ - 1;
    counter_ = 0;
    note_count_ = 0;
    rotation_ = 0;
    sounding_ = false;
    sounding_note_ = 0;
    next_step_ = t;
    // A beat struck a moment before the key is the first step's place on the grid; the step
    // itself sounds at the key.
    not_before_ = key;
    unswung_ = -t;
    swing_offset_ = 0.0;
    stop_position_ = 0.0;
    stopped_ = false;
    module_->playing_.add_reference();
    counted_ = true;
}

bool arpeggiator_track::hears(int32_t key) const noexcept {
    if (key < 0 || key > 127) return false;
    return !note_table_ || note_table_[key] != 0;
}

void arpeggiator_track::release_count() noexcept {
    if (!counted_) return;
    counted_ = false;
    module_->playing_ended();
}

void arpeggiator_track::stop_at(double position) noexcept {
    stopped_ = true;
    stop_position_ = position;
    release_count();
}

void arpeggiator_track::note_on(int32_t key, int32_t velocity, int32_t frame_offset, int32_t channel) {
    if (!active_ || stopped_ || !hears(key)) return;
    held_.press_key(key, velocity, channel);
    take_key_change({frame_offset, key, velocity, channel, true});
}

void arpeggiator_track::note_off(int32_t key, int32_t release_velocity, int32_t frame_offset, int32_t channel) {
    if (!active_ || !hears(key)) return;
    held_.lift_key(key, channel, release_velocity);
    take_key_change({frame_offset, key, release_velocity, channel, false});
    if (held_.size() == 0 && !stopped_) stop_at(double(std::max(frame_offset, 0)) / clock_->get_frames_per_beat());
}

void arpeggiator_track::take_key_change(const key_change& change) noexcept {
    // The block's keys come in frame order: one at its start, with none waiting, plays at once.
    if (key_change_count_ == 0 && change.frame <= 0) return change_key(change);
    if (key_change_count_ == key_changes_.size()) change_keys_until(INT32_MAX);
    key_changes_[key_change_count_++] = change;
}

void arpeggiator_track::change_key(const key_change& change) noexcept {
    if (change.press)
        playing_.press_key(change.key, change.velocity, change.channel);
    else
        playing_.lift_key(change.key, change.channel, change.velocity);
}

void arpeggiator_track::change_keys_until(int32_t frame) noexcept {
    std::size_t taken = 0;
    while (taken < key_change_count_ && key_changes_[taken].frame <= frame)
        change_key(key_changes_[taken++]);
    std::copy(key_changes_.begin() + std::ptrdiff_t(taken),
              key_changes_.begin() + std::ptrdiff_t(key_change_count_), key_changes_.begin());
    key_change_count_ -= taken;
}

bool arpeggiator_track::sound_off(int32_t channel) {
    if (!active_) return false;
    // The channel's keys go, those still to come in this block as well.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < key_change_count_; ++i)
        if (!same_channel(channel, key_changes_[i].channel)) key_changes_[kept++] = key_changes_[i];
    key_change_count_ = kept;
    held_.lift_channel(channel);
    playing_.lift_channel(channel);
    // The note sounding ends where the block begins.
    if (held_.size() == 0 && !stopped_) stop_at(0.0);
    return false;
}

void arpeggiator_track::stop() {
    release_count();
    active_ = false;
}

void arpeggiator_track::dispose() noexcept {
    release_count();
    active_ = false;
    in_use_ = false;
    layer_ = nullptr;
    steps_.reset(); // never the last reference: the module keeps every list a track may read
    midi::give_back_or_delete(pool_, this);
}

void arpeggiator_track::send(uint8_t status, int32_t note, int32_t velocity, int32_t frame) noexcept {
    if (!layer_) return;
    const midi::midi_message m(status, uint8_t(note), uint8_t(velocity), 0, frame);
    if (midi_out_)
        layer_->post_message_out(m);
    else
        layer_->post_message(m);
}

void arpeggiator_track::end_sounding(int32_t frame) noexcept {
    if (!sounding_) return;
    send(0x80, sounding_note_, 0, frame);
    sounding_ = false;
}

void arpeggiator_track::finish(int32_t frame, bool one_cycle_end) noexcept {
    end_sounding(frame);
    active_ = false;
    if (one_cycle_end) {
        held_.clear();
        playing_.clear();
        key_change_count_ = 0;
    }
}

int32_t arpeggiator_track::sort_held() noexcept {
    int32_t order = order_;
    if (order == order_by_step) order = step_orders[std::size_t(step_index_)] == 2 ? order_descending : order_ascending;
    std::array<bool, 128> present{};
    int32_t count = 0;
    for (const midi::held_note& n : playing_.get_notes()) {
        if (!n.is_held() || n.note > 127 || present[n.note]) continue;
        present[n.note] = true;
        // As played: the first entry of each note, in list order.
        if (order == order_as_played) sorted_[std::size_t(count++)] = n.note;
    }
    if (order == order_ascending) {
        for (int32_t n = 0; n < 128; ++n)
            if (present[std::size_t(n)]) sorted_[std::size_t(count++)] = uint8_t(n);
    } else if (order == order_descending) {
        for (int32_t n = 127; n >= 0; --n)
            if (present[std::size_t(n)]) sorted_[std::size_t(count++)] = uint8_t(n);
    }
    return count;
}

void arpeggiator_track::keep_place(double jump) noexcept {
    // The time since the first step as the host's song counts it now.
    const double elapsed = unswung_ + jump;
    const double tolerance = sync_tolerance_ms / clock_->get_ms_per_beat();
    // The straight time, since the first step, of the step that comes next.
    double grid = 0.0;
    if (midi_file_mode()) {
        // One pass through the pattern ends the track: where it stands in it stays as it is.
        if (one_cycle_ != 0 || pattern_count_ <= 0) return;
        double cycle = 0.0;
        for (int32_t i = 1; i <= pattern_count_; ++i) cycle += speed_factor_ * (*steps_)[std::size_t(i)].beats;
        if (!(cycle > 0.0)) return;
        const double turns = std::floor((elapsed + tolerance) / cycle);
        const double into = elapsed - turns * cycle;
        // The first note of the pattern at or after that point; past the last, the next turn's.
        double note_at = 0.0;
        int32_t index = 0;
        while (index < pattern_count_ && note_at < into - tolerance)
            note_at += speed_factor_ * (*steps_)[std::size_t(++index)].beats;
        grid = turns * cycle + note_at;
        pattern_index_ = index % pattern_count_ - 1;
    } else {
        const double length = std::max(speed_factor_ * sixteenth, shortest_step_ms / clock_->get_ms_per_beat());
        grid = std::ceil((elapsed - tolerance) / length) * length;
    }
    swing_offset_ = swing_shift(grid - std::floor(grid), swing_factor_);
    next_step_ = grid + swing_offset_ - elapsed;
    unswung_ = elapsed;
}

void arpeggiator_track::process_block() {
    if (!active_) return;
    const double frames_per_beat = clock_->get_frames_per_beat();
    const double block = clock_->get_position_advance();
    double b = stopped_ && stop_position_ < block ? stop_position_ : block;
    // A step that falls on the block's end (a rounding error before it) is the next block's.
    const double margin = frame_rounding / frames_per_beat;

    if (module_->is_off()) {
        end_sounding(0);
        active_ = false;
        return;
    }
    // A track started in this block took its times from the block's clock already. Otherwise
    // a host that moved takes the steps to their place in its song time, and one whose tempo
    // changed inside the last block shifts them by what that made of its position.
    if (clock_->get_block_count() != started_in_) {
        if (clock_->is_relocated()) {
            keep_place(clock_->get_relocation());
        } else if (const double drift = clock_->get_drift(); drift != 0.0) {
            next_step_ -= drift;
            unswung_ += drift;
        }
    }
    const int32_t velocity = std::clamp(velocity_ + module_->get_velocity_offset(), 0, 127);
    const double shortest = shortest_step_ms / clock_->get_ms_per_beat();
    // Each step's frame from the block start: adding the truncated frames of each step would
    // move later steps of a block by a frame.
    double at = 0.0;
    int32_t frame = 0;
    // No step before this point (beats from the step before, the block start at first).
    double earliest = not_before_;
    not_before_ = 0.0;

    while (next_step_ < b - margin) {
        // A step whose time has passed (a beat just before its key, a block start after a
        // drift) sounds at once; the steps after it keep their places on the grid.
        const double t = std::max(next_step_, earliest);
        const int32_t step_frame = int32_t((at + t) * frames_per_beat + frame_rounding);
        // The step plays the keys as they are at its frame.
        if (key_change_count_ != 0) change_keys_until(step_frame);
        const double late = t - next_step_;
        earliest = 0.0;
        at += t;
        frame = step_frame;
        unswung_ += t;

        double length = speed_factor_ * sixteenth;
        if (midi_file_mode()) {
            if (++pattern_index_ >= pattern_count_) {
                if (one_cycle_ != 0) return finish(frame, true);
                pattern_index_ = 0;
            }
            length = speed_factor_ * (*steps_)[std::size_t(pattern_index_) + 1].beats;
        }
        length = std::max(length, shortest);

        // Swing: h is the straight time of the next step since the first.
        const double h = unswung_ - late - swing_offset_ + length;
        const double offset = swing_shift(h - std::floor(h), swing_factor_);
        const double next = length - swing_offset_ + offset - late;
        swing_offset_ = offset;

        if (++counter_ >= note_count_) {
            counter_ = 0;
            if (!midi_file_mode() && ++step_index_ >= step_limit_) {
                if (one_cycle_ != 0) return finish(frame, true);
                step_index_ = first_step_;
            }
            note_count_ = sort_held();
            if (note_count_ == 0) return finish(frame, false);
            if (rotate_) rotation_ = (rotation_ + 1) % note_count_;
        }
        const int32_t index = (rotation_ + counter_) % note_count_;
        const int32_t shift =
            midi_file_mode() ? (*steps_)[std::size_t(pattern_index_)].offset : step_octaves[std::size_t(step_index_)];
        const int32_t note = int32_t(sorted_[std::size_t(index)]) + shift;

        end_sounding(frame);
        if (note >= 0 && note <= 127) {
            send(0x90, note, velocity, frame);
            sounding_ = true;
            sounding_note_ = uint8_t(note);
        }
        b -= t;
        next_step_ = next;
    }
    next_step_ -= b;
    unswung_ += b;
    change_keys_until(INT32_MAX);

    if (stopped_) {
        if (stop_position_ >= block) {
            stop_position_ -= block;
        } else {
            // The stop came as a frame offset: back to that frame, not one before it.
            end_sounding(int32_t(std::lround(stop_position_ * frames_per_beat)));
            active_ = false;
        }
    }
}

} // namespace dsp::sampler
