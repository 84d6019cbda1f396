#pragma once
// One microphone of the cabinet simulation: a glided, linearly interpolated delay, a drive
// into the clipper, and the model's four band-pass sections mixed and made up.
#include <array>
#include <cstdint>

#include "fx/amp/amp_filters.h"
#include "fx/amp/tap_delay_line.h"

namespace dsp::sampler {

class mic_channel {
public:
    static constexpr int32_t model_count = 3;
    static constexpr double max_delay_ms = 25.0;
    static constexpr double glide_frequency = 100.0;

    struct model_row {
        std::array<double, 4> frequency;
        std::array<double, 4> bandwidth;
        std::array<float, 4> mix; // the first is not used: section A enters with 1
        float drive;              // used divided by 16
        float makeup;             // used times 8
    };
    static const model_row& model_table(int32_t m) noexcept;

    mic_channel();
    mic_channel(const mic_channel&) = delete;
    mic_channel& operator=(const mic_channel&) = delete;

    // Stores the rate, sizes the delay for max_delay_ms at it (allocates: not on the audio
    // thread), redesigns the model's sections for it and re-applies the delay.
    void set_rate(float rate);
    // Models above 2 are ignored.
    void set_model(int32_t m) noexcept;
    // The delay in milliseconds (as samples at the rate, clamped to 1 .. 11520000).
    void set_delay_ms(float ms) noexcept;
    void reset() noexcept;
    // Flushes section states on their way to subnormal values.
    void tidy() noexcept;

    // Delay, drive, clipper and sections; input and output may not overlap.
    void process(const float* in, float* out, uint32_t n) noexcept;

    int32_t model() const noexcept { return model_; }
    float rate() const noexcept { return rate_; }
    float drive() const noexcept { return drive_; }
    float makeup() const noexcept { return makeup_; }
    float delay_ms() const noexcept { return delay_ms_; }
    const tap_delay_line& line() const noexcept { return line_; }
    // The glided delay in samples: the state of tap smoother 0.
    double glided_delay() const noexcept { return line_.tap_smoother(0).state(); }
    const amp_biquad& section(int32_t i) const noexcept { return sections_[std::size_t(i)]; }

private:
    int32_t model_ = 0;
    float rate_ = 44100.0f;
    float drive_ = 0.25f;
    float makeup_ = 19.0f;
    float delay_ms_ = 0.0f;
    std::array<amp_biquad, 4> sections_;
    std::array<float, 4> mix_{};
    tap_delay_line line_{1024.0f, 10.0};
};

} // namespace dsp::sampler
