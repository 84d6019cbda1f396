#pragma once
// A growable float delay line read through up to 32 taps, and the small feedback delay network
// built from a few of them. The amplifier models' reverbs, enclosure and room run on these.
//
// Growth allocates: owners size every line for the longest delay their settings can ask at
// the current rate (reserve) when the rate is set, so set_tap_delay never grows a line while
// a block is processed.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "fx/amp/amp_filters.h"

namespace dsp::sampler {

class tap_delay_line {
public:
    static constexpr int32_t tap_count = 32;
    static constexpr int32_t growth_margin = 1024; // floats added beyond a delay that grows the line
    // Values this small are written as 0, so a decaying line never holds subnormal floats.
    static constexpr float flush_below = 1e-30f;

    // The buffer starts at growth_margin floats; tap 0 is then set to initial_delay (growing the
    // line to initial_delay + growth_margin floats). Tap smoothers run at smoother_frequency for
    // 44100 Hz.
    explicit tap_delay_line(float initial_delay = 512.0f, double smoother_frequency = 500.0);
    tap_delay_line(const tap_delay_line&) = delete;
    tap_delay_line& operator=(const tap_delay_line&) = delete;

    // Sets tap i (0..31) to d samples; d above the ring length grows the line, which loses its
    // content. Negative or not-a-number delays count as 0.
    void set_tap_delay(int32_t tap, float d);
    // The audio thread's form: never grows; a delay beyond the ring length is cut to it.
    void set_tap_delay_within(int32_t tap, float d) noexcept;
    // Grows the line (losing its content) so that delays up to d fit without growing.
    void reserve(float d);
    void clear() noexcept;

    int32_t length() const noexcept { return length_; }
    int32_t allocated() const noexcept { return allocated_; }
    int32_t write_position() const noexcept { return write_; }
    float tap_delay(int32_t tap) const noexcept { return delays_[std::size_t(tap)]; }
    float read_position(int32_t tap) const noexcept { return positions_[std::size_t(tap)]; }
    int32_t size_guard() const noexcept { return guard_.load(); }
    amp_one_pole& tap_smoother(int32_t tap) noexcept { return smoothers_[std::size_t(tap)]; }
    const amp_one_pole& tap_smoother(int32_t tap) const noexcept { return smoothers_[std::size_t(tap)]; }
    float* data() noexcept { return buffer_.get(); }
    const float* data() const noexcept { return buffer_.get(); }

    // The position d samples behind the write position, wrapped into 0..L (exclusive); a
    // position that lands on L or wraps below 0 is folded back into the ring.
    float position_behind(double d) const noexcept {
        double r = double(write_) - d;
        if (r < 0.0) r += double(length_);
        if (!(r >= 0.0)) r = 0.0;
        if (r >= double(length_)) r -= double(length_);
        if (!(r < double(length_))) r = 0.0;
        return float(r);
    }
    // The whole sample at a position of the ring.
    int32_t index_of(float r) const noexcept {
        const int32_t i = int32_t(r);
        return i < length_ ? (i < 0 ? 0 : i) : i - length_;
    }
    // Tap 0's delayed sample, truncated to whole samples; the read position is kept.
    float read_tap0() noexcept { return read_tap(0); }
    // Tap i's delayed sample, truncated to whole samples; the read position is kept.
    float read_tap(int32_t tap) noexcept {
        const float r = position_behind(delays_[std::size_t(tap)]);
        positions_[std::size_t(tap)] = r;
        return buffer_[std::size_t(index_of(r))];
    }
    // Writes at the write position and advances it.
    void write(float v) noexcept {
        buffer_[std::size_t(write_)] = (v < 0 ? -v : v) < flush_below ? 0.0f : v;
        if (++write_ >= length_) write_ = 0;
    }

private:
    void grow(int32_t size);

    int32_t length_ = 0;
    int32_t write_ = 0;
    std::atomic<int32_t> guard_{-1};
    int32_t allocated_ = 0;
    std::array<float, tap_count> delays_{};
    std::array<float, tap_count> positions_{};
    std::array<float, tap_count> values_{};
    std::unique_ptr<float[]> buffer_;
    std::array<amp_one_pole, tap_count> smoothers_;
};

class feedback_delay_network {
public:
    static constexpr int32_t line_limit = 8;

    // line_count is taken in 1..8.
    explicit feedback_delay_network(int32_t line_count);
    feedback_delay_network(const feedback_delay_network&) = delete;
    feedback_delay_network& operator=(const feedback_delay_network&) = delete;

    // Tap 0 of line i; other lines are ignored.
    void set_delay(int32_t line, float samples);
    // Sizes every line for delays up to samples.
    void reserve(float samples);
    // Stores the rate the dampers are designed at; their coefficients are not recomputed.
    void set_rate(float rate) noexcept { rate_ = rate; }
    // Designs every damper at the stored rate.
    void set_damping(double frequency) noexcept;
    void set_feedback(float g) noexcept { feedback_ = g; }
    void set_matrix_term(float m) noexcept { matrix_ = m; }
    void set_damping_mix(float f) noexcept { mix_ = f; }
    void clear() noexcept;

    // One sample through the network: each line's tap is damped, the sum is fed back through
    // the scaled Householder matrix, and the mean of the damped taps is the output.
    double step(double x) noexcept {
        std::array<double, line_limit> o;
        double sum = 0.0;
        const double f = mix_;
        for (int32_t n = 0; n < count_; ++n) {
            const double t = lines_[std::size_t(n)]->read_tap0();
            const double s = dampers_[std::size_t(n)].low_pass(t);
            o[std::size_t(n)] = s * f + t * (1.0 - f);
            sum += o[std::size_t(n)];
        }
        const double m = sum * double(matrix_) + x;
        for (int32_t n = 0; n < count_; ++n) lines_[std::size_t(n)]->write(float(o[std::size_t(n)] * feedback_ + m));
        return sum * double(output_gain_);
    }
    // Flushes damper states on their way to subnormal values; at the end of a block.
    void tidy() noexcept;

    int32_t line_count() const noexcept { return count_; }
    float rate() const noexcept { return rate_; }
    float feedback() const noexcept { return feedback_; }
    float matrix_term() const noexcept { return matrix_; }
    float output_gain() const noexcept { return output_gain_; }
    float damping_mix() const noexcept { return mix_; }
    const tap_delay_line& line(int32_t i) const noexcept { return *lines_[std::size_t(i)]; }
    const amp_one_pole& damper(int32_t i) const noexcept { return dampers_[std::size_t(i)]; }

private:
    std::array<std::unique_ptr<tap_delay_line>, line_limit> lines_;
    std::array<amp_one_pole, line_limit> dampers_;
    float rate_ = 44100.0f;
    float feedback_ = 0.5f;
    float matrix_;
    float output_gain_;
    float mix_ = 1.0f;
    int32_t count_;
};

} // namespace dsp::sampler
