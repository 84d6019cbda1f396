#include "fx/amp/tap_delay_line.h"

#include <algorithm>
#include <cstring>

namespace dsp::sampler {

namespace {
// The longest delay a line takes: beyond it a delay is cut, so sizes stay within 32 bits.
constexpr float max_delay = 11520000.0f;

float sane_delay(float d) noexcept { return !(d > 0.0f) ? 0.0f : std::min(d, max_delay); }
} // namespace

// ---- tap_delay_line ----

tap_delay_line::tap_delay_line(float initial_delay, double smoother_frequency) {
    buffer_ = std::make_unique<float[]>(std::size_t(growth_margin));
    allocated_ = growth_margin;
    for (amp_one_pole& s : smoothers_) s.set(smoother_frequency, 44100.0);
    set_tap_delay(0, initial_delay);
}

void tap_delay_line::set_tap_delay(int32_t tap, float d) {
    if (!buffer_ || tap < 0 || tap >= tap_count) return;
    d = sane_delay(d);
    if (d > float(length_)) grow(int32_t(d) + growth_margin);
    delays_[std::size_t(tap)] = d;
}

void tap_delay_line::set_tap_delay_within(int32_t tap, float d) noexcept {
    if (!buffer_ || tap < 0 || tap >= tap_count) return;
    delays_[std::size_t(tap)] = std::min(sane_delay(d), float(length_));
}

void tap_delay_line::reserve(float d) {
    d = sane_delay(d);
    if (buffer_ && d > float(length_)) grow(int32_t(d) + growth_margin);
}

void tap_delay_line::grow(int32_t size) {
    // Two callers growing at once: only one that raises the guard allocates.
    int32_t previous = guard_.load();
    while (previous < size && !guard_.compare_exchange_weak(previous, size)) {
    }
    if (previous >= size) return;
    std::unique_ptr<float[]> fresh;
    try {
        fresh = std::make_unique<float[]>(std::size_t(size));
    } catch (...) {
        guard_.store(-1); // a failed growth must not block the next one
        throw;
    }
    buffer_.swap(fresh);
    allocated_ = size;
    int32_t expected = size;
    while (!guard_.compare_exchange_weak(expected, -1) && expected == size) {
    }
    length_ = size - 1;
    std::memset(buffer_.get(), 0, std::size_t(size) * sizeof(float));
}

void tap_delay_line::clear() noexcept {
    write_ = 0;
    positions_.fill(0.0f);
    values_.fill(0.0f);
    for (amp_one_pole& s : smoothers_) s.clear();
    if (buffer_) std::memset(buffer_.get(), 0, std::size_t(allocated_) * sizeof(float));
}

// ---- feedback_delay_network ----

feedback_delay_network::feedback_delay_network(int32_t line_count) : count_(std::clamp(line_count, 1, line_limit)) {
    matrix_ = -1.0f / float(count_);
    output_gain_ = 1.0f / float(count_);
    for (int32_t n = 0; n < count_; ++n) lines_[std::size_t(n)] = std::make_unique<tap_delay_line>();
    set_damping(20000.0);
    clear();
}

void feedback_delay_network::set_delay(int32_t line, float samples) {
    if (line >= 0 && line < count_) lines_[std::size_t(line)]->set_tap_delay(0, samples);
}

void feedback_delay_network::reserve(float samples) {
    for (int32_t n = 0; n < count_; ++n) lines_[std::size_t(n)]->reserve(samples);
}

void feedback_delay_network::set_damping(double frequency) noexcept {
    for (amp_one_pole& d : dampers_) d.set(frequency, rate_);
}

void feedback_delay_network::clear() noexcept {
    for (int32_t n = 0; n < count_; ++n) lines_[std::size_t(n)]->clear();
    for (amp_one_pole& d : dampers_) d.clear();
}

void feedback_delay_network::tidy() noexcept {
    for (amp_one_pole& d : dampers_) d.tidy();
}

} // namespace dsp::sampler
