#pragma once
// A destination that stores frames into channel arrays in memory that someone else owns: a
// buffer set, or the arrays of a waveform overview.
#include <cstdint>

#include "audio/tools/audio_data_destination.h"
#include "base/memory/buffers.h"

namespace Audio {

class audio_data_dest_memory : public CAudioDataDestination {
public:
    // The arrays of channels x frames_per_channel floats behind the table; they and the table
    // must outlive the destination.
    audio_data_dest_memory(float* const* channels, uint32_t channel_count, uint64_t frames_per_channel) noexcept;
    explicit audio_data_dest_memory(const memory::buffers<float>& set) noexcept;

    uint32_t get_channels() const override { return channel_count_; }
    // Copies the frames of the given channels (at most the arrays' channels) to the offset.
    // Frames past the arrays' end are not taken: frames_written then falls short.
    void write(const float* const* channels, uint32_t channel_count, uint64_t offset, uint64_t frames,
               uint64_t& frames_written) override;

private:
    float* const* channels_;
    uint32_t channel_count_;
    uint64_t frames_per_channel_;
};

} // namespace Audio
