#include "voice/silent_page_reference.h"

#include <algorithm>

namespace dsp::sampler {

namespace {
// Never written: every silent reference points here.
alignas(16) float zeros[silent_page_reference::block_frames] = {};
} // namespace

silent_page_reference::silent_page_reference(uint64_t frame, uint64_t channels) noexcept
    : silent_page_reference(frame, channels, 0, UINT64_MAX) {}

silent_page_reference::silent_page_reference(uint64_t frame, uint64_t channels, uint64_t limit_first,
                                             uint64_t limit_end) noexcept {
    const uint64_t first = std::max(frame - frame % block_frames, limit_first);
    const uint64_t end = std::min(first + block_frames, limit_end);
    float* buffers[audio::float_data_page::_max_buffers];
    const uint64_t count = std::clamp<uint64_t>(channels, 1, audio::float_data_page::_max_buffers);
    for (uint64_t k = 0; k < count; ++k) buffers[k] = zeros;
    set_window(first, end, count, buffers);
}

} // namespace dsp::sampler
