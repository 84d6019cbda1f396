#include "fx/core/value_ramp.h"

#include <algorithm>

namespace dsp::sampler {

uint64_t value_ramp::glide_length(float rate) noexcept {
    const double frames = std::clamp(0.1 * double(rate), 1.0, 1e9);
    return frames == frames ? uint64_t(frames) : default_length;
}

void value_ramp::jump_to(float value) noexcept {
    current_ = value;
    target_ = value;
    pending_ = value;
    frames_left_ = 0;
}

value_ramp::segment value_ramp::next_block(uint32_t n) noexcept {
    const float pending = pending_.load();
    if (pending != target_) {
        target_ = pending;
        frames_left_ = length_;
    }
    const float start = current_;
    advance(n);
    return {start, current_};
}

void value_ramp::advance(uint64_t n) noexcept {
    if (frames_left_ > n) {
        current_ += (target_ - current_) * float(double(n) / double(frames_left_));
        frames_left_ -= n;
    } else if (frames_left_ > 0) {
        current_ = target_;
        frames_left_ = 0;
    }
}

} // namespace dsp::sampler
