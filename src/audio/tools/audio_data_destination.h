#pragma once
// The write side of a sample source: whatever receives frames from a copy or an encoder.
#include <cstdint>

namespace Audio {

class CAudioDataDestination {
public:
    CAudioDataDestination() = default;
    CAudioDataDestination(const CAudioDataDestination&) = delete;
    CAudioDataDestination& operator=(const CAudioDataDestination&) = delete;
    virtual ~CAudioDataDestination() = default;

    virtual uint32_t get_channels() const = 0;
    // Takes frames of channel_count channels at the destination's frame offset and reports
    // how many it took.
    virtual void write(const float* const* channels, uint32_t channel_count, uint64_t offset, uint64_t frames,
                       uint64_t& frames_written) = 0;
};

} // namespace Audio
