#include "voice/pitched_sample.h"

#include <algorithm>
#include <cmath>

#include "voice/resample_kernels.h"

namespace dsp::Iterators {

namespace {
// A step that is not a positive number would stand still or run backwards through the pages.
float usable_step(float step) noexcept { return std::isfinite(step) && step > 0.0f ? std::min(step, 64.0f) : 1.0f; }
} // namespace

pitched_sample::pitched_sample(audio::audio_sample_source* source, int64_t start, float step, float pre_read_seconds,
                               const audio::loop_region& loop)
    : sample_iterator(source, start, false, false, usable_step(step), pre_read_seconds, loop), step_(usable_step(step)) {}

void pitched_sample::set_step(float step) noexcept {
    step_ = usable_step(step);
    rate = step_;
}

int64_t pitched_sample::read_mono(float* out, int64_t n, uint32_t channel) noexcept {
    if (n <= 0) return 0;
    const int64_t read = active && channel < channels ? resample_channel_replacing(*this, out, n, channel, step_) : 0;
    std::fill(out + read, out + n, 0.0f);
    return read;
}

int64_t pitched_sample::read_stereo(float* first, float* second, float gain_first, float gain_second,
                                    int64_t n) noexcept {
    if (n <= 0 || !active || channels < 2) return 0;
    return resample_stereo_add(*this, {first, second}, {gain_first, gain_second}, n, step_);
}

} // namespace dsp::Iterators
