#pragma once
// A multichannel delay by a whole number of frames: the output is the input D frames later,
// with silence for the first D frames. The history lives in a ring over one buffer set; a new
// length or more channels take effect at the next process, which then starts empty.
#include <cstdint>
#include <optional>

#include "base/memory/buffers.h"

namespace audio {

// A first-in first-out ring of frames over a memory::buffers set: every channel moves
// together.
class buffers_fifo {
public:
    buffers_fifo(uint64_t capacity, uint64_t channels) : buffers_(capacity, channels) {}

    uint64_t size() const noexcept { return filled_; }
    uint64_t max_size() const noexcept { return buffers_.size(); }
    uint64_t channels() const noexcept { return buffers_.count(); }

    // Appends _size frames of the first `channels` buffers, from frame offset on.
    void push(const float* const* source, uint64_t offset, uint64_t _size, uint32_t channels) noexcept;
    // Takes the _size oldest frames into the buffers from frame offset on.
    void pop(float* const* destination, uint64_t offset, uint64_t _size, uint32_t channels) noexcept;

private:
    memory::buffers<float> buffers_;
    uint64_t read_ = 0;
    uint64_t write_ = 0;
    uint64_t filled_ = 0;
};

class delay_line {
public:
    delay_line() noexcept = default;
    delay_line(const delay_line&) = delete;
    delay_line& operator=(const delay_line&) = delete;

    // The delay in frames and the channels to keep; applied at the next process.
    void set_size(uint64_t frames, uint32_t channels) noexcept;
    // Delays n frames of `channels` buffers in place.
    void process(float* const* buffers, uint64_t n, uint32_t channels);

    uint64_t get_delay() const noexcept { return delay_; }
    uint32_t get_channels() const noexcept { return channels_; }

private:
    void rebuild(uint32_t channels);
    void delay_full(float* const* buffers, uint64_t offset, uint64_t n, uint32_t channels) noexcept;

    uint64_t delay_ = 0;
    uint32_t channels_ = 0;
    bool size_changed_ = false;
    std::optional<buffers_fifo> fifo_;
    std::optional<memory::buffers<float>> scratch_;
};

} // namespace audio
