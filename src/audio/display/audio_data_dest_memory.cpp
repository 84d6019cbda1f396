#include "audio/display/audio_data_dest_memory.h"

#include <algorithm>
#include <cstring>

#include "audio/files/buffers_offset.h"
#include "base/err/assert.h"

namespace Audio {

audio_data_dest_memory::audio_data_dest_memory(float* const* channels, uint32_t channel_count,
                                               uint64_t frames_per_channel) noexcept
    : channels_(channels), channel_count_(channel_count), frames_per_channel_(frames_per_channel) {}

audio_data_dest_memory::audio_data_dest_memory(const memory::buffers<float>& set) noexcept
    : audio_data_dest_memory(set.channels(), uint32_t(set.count()), set.size()) {}

void audio_data_dest_memory::write(const float* const* channels, uint32_t channel_count, uint64_t offset,
                                   uint64_t frames, uint64_t& frames_written) {
    frames_written = 0;
    const uint64_t buffers_count = channel_count_;
    CORVATH_ASSERT(buffers_count > 0);
    // A write at or past the end takes nothing: the caller sees the shortfall, nothing overruns.
    const uint64_t buffers_size = offset < frames_per_channel_ ? frames_per_channel_ - offset : 0;
    if (buffers_size == 0 || frames == 0) return;
    const memory::buffers_offset to(channels_, buffers_count, offset);
    const uint64_t taken = std::min(frames, buffers_size);
    const uint32_t copied = std::min(channel_count, channel_count_);
    for (uint32_t c = 0; c < copied; ++c)
        if (channels[c] && to.get()[c]) std::memcpy(to.get()[c], channels[c], sizeof(float) * taken);
    frames_written = taken;
}

} // namespace Audio
