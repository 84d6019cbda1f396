#include "modulation/media_synchronization.h"

#include <algorithm>
#include <cmath>

namespace {

double fraction(double x) noexcept { return x - std::floor(x); }

// A point exactly at the tolerance is within it, whatever the rounding of the beat arithmetic.
constexpr double rounding = 1e-9;

bool is_positive(double x) noexcept { return std::isfinite(x) && x > 0.0; }

} // namespace

void media_synchronization::recompute_beat_lengths() noexcept {
    frames_per_beat_ = sample_rate_ * 60.0 / tempo_;
    ms_per_beat_ = 60000.0 / tempo_;
}

void media_synchronization::set_block_advance(double beats) noexcept {
    beats_per_block_ = beats;
    phase_advance_ = beats;
    position_advance_ = beats;
    block_end_phase_ = block_start_phase_ + beats;
    block_end_position_ = position_ + beats;
}

void media_synchronization::set_tempo(double bpm) noexcept {
    if (!is_positive(bpm)) return;
    publish(tempo_, bpm);
    tempo_changed_ = true;
    recompute_beat_lengths();
}

void media_synchronization::set_sample_rate(double rate) noexcept {
    if (!is_positive(rate)) return;
    sample_rate_ = rate;
    recompute_beat_lengths();
}

void media_synchronization::set_time_signature(time_signature signature) noexcept {
    if (signature.numerator <= 0 || signature.denominator <= 0) return;
    if (signature.numerator == numerator_ && signature.denominator == denominator_) return;
    publish(numerator_, signature.numerator);
    publish(denominator_, signature.denominator);
    next_bar_ = bar_start_ + get_bar_length();
}

void media_synchronization::set_block_size(int32_t frames) noexcept {
    // MIDI clock owns the timing while it is followed.
    if (mode_ == mode_midi_clock) {
        update_frames_ = frames;
        return;
    }
    mode_ = mode_own_tempo;
    relocation_ = 0.0;
    drift_ = 0.0;
    updated_at_ = block_start_position_;
    frames_since_update_ = 0;
    set_block_advance(double(frames) / frames_per_beat_);
    update_frames_ = frames;
}

void media_synchronization::sync_to_host(int32_t frames, time_signature signature, double host_position,
                                         double host_bar_start) noexcept {
    if (mode_ == mode_midi_clock) {
        update_frames_ = frames;
        return;
    }
    // Where the last block ended is where this one starts unless the host moved. The blocks
    // since its last position went at the tempo it gave then; had the tempo it gives now held
    // over them instead, it would stand `at_new_tempo` from there. Anywhere between is a tempo
    // change inside those blocks: it played on.
    const double moved = host_position - block_start_position_;
    const double tolerance = relocation_tolerance_ms / ms_per_beat_;
    const double at_new_tempo =
        double(frames_since_update_) / frames_per_beat_ - (block_start_position_ - updated_at_);
    const bool played_on =
        moved >= std::min(at_new_tempo, 0.0) - tolerance && moved <= std::max(at_new_tempo, 0.0) + tolerance;
    relocation_ = played_on ? 0.0 : moved;
    drift_ = played_on ? moved : 0.0;
    updated_at_ = host_position;
    frames_since_update_ = 0;
    set_time_signature(signature);
    position_ = host_position;
    block_start_position_ = host_position;
    // The beat phase is the host's too: grid queries and phase-locked modulators count from it.
    block_start_phase_ = fraction(host_position);
    bar_start_ = host_bar_start;
    next_bar_ = host_bar_start + get_bar_length();
    mode_ = mode_host;
    set_block_advance(double(frames) / frames_per_beat_);
    update_frames_ = frames;
}

void media_synchronization::begin_clock_block(int32_t frames) noexcept {
    block_length_ = frames;
    frames_per_beat_ = sample_rate_ * 60.0 / tempo_;
    set_block_advance(double(frames) / frames_per_beat_);
}

void media_synchronization::cut_block(int32_t frames) noexcept {
    if (mode_ == mode_midi_clock) block_length_ = frames;
    set_block_advance(double(frames) / frames_per_beat_);
    update_frames_ = frames;
}

void media_synchronization::clock_tick(int32_t frame_offset) noexcept {
    const double to_block_end = double(block_length_ - frame_offset) / frames_per_beat_;
    if (first_tick_pending_) {
        // After start or continue the first tick only sets the phase.
        tick_counter_ = 0;
        set_block_advance(to_block_end);
    } else {
        tick_counter_ = tick_counter_ + 1 >= ticks_per_beat ? 0 : tick_counter_ + 1;
        double phase_at_tick = double(tick_counter_) / ticks_per_beat - fraction(block_start_phase_);
        if (phase_at_tick < 0.0) phase_at_tick += 1.0;
        set_block_advance(phase_at_tick + to_block_end);
        // Two ticks at one offset carry no interval to take a tempo from.
        const int32_t interval = frame_offset - last_clock_tick_;
        if (interval > 0) {
            const double tempo = sample_rate_ * 60.0 / (double(ticks_per_beat) * double(interval));
            if (tempo != tempo_) {
                publish(tempo_, tempo);
                tempo_changed_ = true;
                recompute_beat_lengths();
            }
        }
    }
    last_clock_tick_ = frame_offset;
    update_frames_ = frame_offset;
    first_tick_pending_ = false;
}

void media_synchronization::advance() noexcept {
    if (mode_ == mode_midi_clock)
        last_clock_tick_ -= block_length_;
    else
        frames_since_update_ += update_frames_;
    block_start_phase_ = fraction(block_end_phase_);
    position_ += position_advance_;
    block_start_position_ = block_end_position_;
    if (position_ >= next_bar_) {
        bar_start_ = next_bar_;
        next_bar_ += get_bar_length();
    }
    tempo_changed_ = false;
    relocation_ = 0.0;
    drift_ = 0.0;
    ++block_count_;
}

double media_synchronization::beats_to_next_bar(double tolerance_ms, double x) const noexcept {
    const double t = tolerance_ms / ms_per_beat_ + rounding;
    const double bar = get_bar_length();
    // To the first bar line at or after the point; a point on a bar line (the block's first
    // frame on its bar start among them) or just past one within the tolerance starts there.
    double r = next_bar_ - (block_start_position_ + x);
    r -= std::floor(r / bar) * bar;
    return r < rounding || bar - r <= t ? 0.0 : r;
}

double media_synchronization::position_in_bar(double tolerance_ms, double x) const noexcept {
    const double t = tolerance_ms / ms_per_beat_;
    double r = block_start_position_ + x - bar_start_;
    if (t + r >= get_bar_length()) {
        r -= get_bar_length();
        if (r - t < 0.0) r = 0.0;
    }
    return r;
}

double media_synchronization::beats_to_next_beat(double tolerance_ms, double x) const noexcept {
    const double t = tolerance_ms / ms_per_beat_ + rounding;
    const double beat = 4.0 / double(denominator_);
    const double q = block_start_position_ + x;
    // The beat just passed (or struck, the bar line among them) within the tolerance comes out
    // as its small negative distance; otherwise the next beat.
    const double k = std::floor((q - bar_start_ - t) / beat);
    return bar_start_ + (k + 1.0) * beat - q;
}

double media_synchronization::beats_to_grid(double tolerance_ms, double x, double steps_per_beat) const noexcept {
    if (!is_positive(steps_per_beat)) return x;
    const double t = tolerance_ms / ms_per_beat_;
    const double s = fraction(block_start_phase_ + x);
    const double e = s * steps_per_beat;
    const double step = t > fraction(e) ? std::floor(e) : std::ceil(e);
    return std::max(0.0, step / steps_per_beat - s + x);
}
