#include "fx/core/gain_smoother.h"

#include "audio/tools/block_operations.h"

namespace dsp {

void gain_smoother::process(float* const* channels, uint32_t n, uint32_t count) noexcept {
    const segment s = next_block(n);
    if (s.end != s.start) {
        for (uint32_t c = 0; c < count; ++c) Audio::tools::scale_ramp(channels[c], n, s.start, s.end);
    } else if (s.start != 1.0f) {
        for (uint32_t c = 0; c < count; ++c) Audio::tools::scale(channels[c], n, s.start);
    }
}

} // namespace dsp
