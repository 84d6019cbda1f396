#include "modulation/ramp_mod.h"

#include <algorithm>

namespace dsp::modifier {

// ---- ramp_mod ----

ramp_mod::ramp_mod(uint64_t length, float curve, float start, float end) noexcept
    : length_(length), segment_(length, start, end, curve) {}

float ramp_mod::get_value() const {
    return position_ >= length_ ? segment_.get_end() : segment_.get_value(position_);
}

int ramp_mod::get_value_status(uint32_t) { return position_ < length_ ? status_dynamic : status_constant; }

void ramp_mod::skip(uint32_t n, render_buffers&) { position_ = std::min(length_, position_ + n); }

void ramp_mod::render(block_op op, float* buf, uint32_t n, render_buffers&, float x) {
    uint64_t done = 0;
    if (position_ < length_) {
        done = segment_.process(op, buf, position_, n, x);
        position_ += done;
    }
    apply_constant(op, buf + done, n - done, segment_.get_end(), x);
}

// ---- delay_ramp_mod ----

delay_ramp_mod::delay_ramp_mod(uint64_t delay, uint64_t length, float curve, float start, float end) noexcept
    : length_(length), segment_(length, start, end, curve), delay_(delay) {}

float delay_ramp_mod::get_value() const {
    if (delay_ > 0) return segment_.get_start();
    if (position_ >= length_) return segment_.get_end();
    return segment_.get_value(position_);
}

int delay_ramp_mod::get_value_status(uint32_t n) {
    const uint64_t d4 = delay_;
    if (d4 >= n || (d4 == 0 && position_ >= length_)) return status_constant;
    return status_dynamic;
}

void delay_ramp_mod::stop_at_silence() noexcept {
    if (position_ >= length_ && segment_.get_end() == 0.0f) stop_running();
}

void delay_ramp_mod::skip(uint32_t n, render_buffers&) {
    const uint64_t d4 = delay_;
    if (d4 >= n) {
        delay_ = delay_ > n ? delay_ - n : 0;
        return;
    }
    delay_ = 0;
    position_ = std::min(length_, position_ + (n - d4));
    stop_at_silence();
}

void delay_ramp_mod::render(block_op op, float* buf, uint32_t n, render_buffers&, float x) {
    const uint64_t d4 = delay_;
    if (d4 >= n) {
        apply_constant(op, buf, n, segment_.get_start(), x);
        delay_ = delay_ > n ? delay_ - n : 0;
        return;
    }
    apply_constant(op, buf, d4, segment_.get_start(), x);
    delay_ = 0;
    uint64_t done = d4;
    if (position_ < length_) {
        const uint64_t m = segment_.process(op, buf + done, position_, n - done, x);
        position_ += m;
        done += m;
    }
    stop_at_silence();
    apply_constant(op, buf + done, n - done, segment_.get_end(), x);
}

} // namespace dsp::modifier
