#include "script/external_mod_source.h"

namespace dsp::modifier {

using guard = platform::sys::scoped_lock<platform::sys::spin_lock>;

external_mod_source::external_mod_source(int64_t ramp_length, bool active, float initial_value)
    : active_(active), value_(initial_value), ramp_start_value_(initial_value), target_value_(initial_value),
      ramp_length_(ramp_length < 1 ? 1 : ramp_length), block_end_value_(initial_value) {}

external_mod_source::~external_mod_source() {
    guard hold(lock_);
    points_.clear();
}

void external_mod_source::reset(float value) noexcept {
    guard hold(lock_);
    value_ = value;
    ramp_start_value_ = value;
    target_value_ = value;
    block_end_value_ = value;
    ramp_start_ = long_ago;
    previous_ramp_start_ = long_ago;
    active_ = true;
    changing_ = false;
    aux_flag_ = false;
    block_open_ = false;
}

void external_mod_source::deactivate() noexcept {
    guard hold(lock_);
    active_ = false;
}

void external_mod_source::set_ramp_length(int64_t frames) noexcept {
    guard hold(lock_);
    ramp_length_ = frames < 1 ? 1 : frames;
}

int64_t external_mod_source::get_ramp_length() const noexcept {
    guard hold(lock_);
    return ramp_length_;
}

float external_mod_source::ramp_value_at(int64_t t) const noexcept {
    const int64_t elapsed = t - ramp_start_;
    if (elapsed > ramp_length_) return target_value_;
    float v = target_value_ - ramp_start_value_;
    v = v * float(elapsed);
    v = v / float(ramp_length_);
    return v + ramp_start_value_;
}

void external_mod_source::append(int32_t frame_offset, float value, float target, bool set) {
    if (!points_.empty() && frame_offset <= points_.back().offset) {
        // A second value set at one offset: the ramp starts from the same point towards it.
        if (set && frame_offset == points_.back().offset) {
            points_.back().target = target;
            points_.back().set = true;
        }
        return;
    }
    points_.push_back(external_mod_data{frame_offset, value, target, set});
}

void external_mod_source::add_point(int32_t frame_offset, float value) {
    guard hold(lock_);
    append(frame_offset, value, value);
}

void external_mod_source::begin_block() {
    if (!active_.load()) return;
    guard hold(lock_);
    points_.clear();
    // A ramp that ended before the block leaves its target; otherwise the block goes on from
    // where the last one stopped.
    append(0, ramp_length_ < -ramp_start_ ? target_value_ : block_end_value_, target_value_);
    block_open_ = true;
}

void external_mod_source::set_value(int32_t frame_offset, float value) {
    guard hold(lock_);
    if (!active_.load()) {
        append(0, value_.load(), target_value_);
        active_ = true;
    }
    value_ = value;
    const int64_t t = frame_offset;
    const int64_t s = ramp_start_;
    const float b = target_value_;
    float start;
    if (t - s > ramp_length_) {
        // The old ramp had ended by t: mark its corner when it lies in this block.
        if (s + ramp_length_ > 0) append(int32_t(s + ramp_length_), b, b);
        append(frame_offset, b, value, true);
        start = b;
    } else {
        start = ramp_value_at(t);
        append(frame_offset, start, value, true);
    }
    previous_ramp_start_ = s;
    ramp_start_ = t;
    ramp_start_value_ = start;
    target_value_ = value;
}

void external_mod_source::end_block(int32_t frames) {
    if (!active_.load()) return;
    guard hold(lock_);
    const int64_t n = frames;
    float final_value;
    if (n - ramp_start_ > ramp_length_) {
        if (ramp_start_ + ramp_length_ > 0)
            append(int32_t(ramp_start_ + ramp_length_), target_value_, target_value_);
        final_value = target_value_;
    } else {
        final_value = ramp_value_at(n);
        block_end_value_ = final_value;
    }
    append(frames, final_value, target_value_);
    // Times stay relative to the next block; one long ago is left where it is, so an idle
    // source never runs out of range.
    if (ramp_start_ >= long_ago + 1) ramp_start_ -= n;
    bool differs = false;
    if (!points_.empty()) {
        const float first = points_.front().value;
        for (const external_mod_data& p : points_)
            if (p.value != first) differs = true;
    }
    changing_ = differs;
    block_open_ = false;
}

} // namespace dsp::modifier
