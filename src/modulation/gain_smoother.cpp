#include "modulation/gain_smoother.h"

#include "audio/tools/block_operations.h"

namespace dsp {

void gain_smoother::process(float* const* channels, uint64_t n, uint32_t channel_count) noexcept {
    if (ramp_.target != wanted_) {
        ramp_.frames_left = ramp_length_;
        ramp_.target = wanted_;
    }
    const float before = ramp_.current;
    const float after = ramp_.advance(n);
    if (after != before) {
        for (uint32_t c = 0; c < channel_count; ++c) Audio::tools::scale_ramp(channels[c], n, before, after);
    } else if (before != 1.0f) {
        for (uint32_t c = 0; c < channel_count; ++c) Audio::tools::scale(channels[c], n, before);
    }
}

} // namespace dsp
