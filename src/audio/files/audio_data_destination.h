#pragma once
// The write side of the sample sources: whatever takes float frames channel by channel (an
// encoder, a waveform overview, a buffer in memory).
#include <cstdint>

namespace Audio {

class CAudioDataDestination {
public:
    CAudioDataDestination() = default;
    CAudioDataDestination(const CAudioDataDestination&) = delete;
    CAudioDataDestination& operator=(const CAudioDataDestination&) = delete;
    virtual ~CAudioDataDestination() = default;

    virtual uint32_t get_channels() const = 0;
    // Takes frames of channel_count channels, placed from destination_offset on;
    // frames_written is what was taken. A stream ignores the offset and takes frames in order.
    virtual void write(const float* const* channels, uint32_t channel_count, uint64_t destination_offset,
                       uint64_t frames, uint64_t& frames_written) = 0;
};

} // namespace Audio
