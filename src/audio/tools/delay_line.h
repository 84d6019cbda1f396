#pragma once
// A multichannel delay by a whole number of frames: the output is the input D frames later,
// with silence for the first D frames. The history lives in a ring that is made outside the
// audio thread (reserve) and handed to the block with one atomic swap; the block only moves
// its read distance, so a new length never reallocates what a block may be reading. A new
// length takes effect at the next process, which then starts from silence.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace audio {

class delay_line {
public:
    delay_line() noexcept = default;
    ~delay_line();
    delay_line(const delay_line&) = delete;
    delay_line& operator=(const delay_line&) = delete;

    // Outside the audio thread: a silent ring of at least that many frames and channels for
    // the next process, unless the one reserved last is already as large. The ring it replaces
    // is freed by a later reserve or by the destructor, never inside process.
    void reserve(uint64_t frames, uint32_t channels) noexcept;
    // Any thread: the delay in frames, applied at the next process; held to the ring's frames.
    void set_delay(uint64_t frames) noexcept { delay_.store(frames, std::memory_order_release); }
    // Any thread: the channels the next reserve makes the ring for (at least).
    void set_channels(uint32_t channels) noexcept { channels_.store(channels, std::memory_order_release); }
    // Outside the audio thread: both, the ring sized for exactly this delay.
    void set_size(uint64_t frames, uint32_t channels) noexcept;
    // Audio thread: delays n frames of `channels` buffers in place; channels past the ring's
    // pass unchanged. Allocates and frees nothing.
    void process(float* const* buffers, uint64_t n, uint32_t channels) noexcept;

    uint64_t get_delay() const noexcept { return delay_.load(std::memory_order_acquire); }
    uint32_t get_channels() const noexcept { return channels_.load(std::memory_order_acquire); }
    // The frames of the ring reserved last (0 before any).
    uint64_t get_reserved_frames() const noexcept { return reserved_frames_.load(std::memory_order_acquire); }

private:
    struct ring {
        ring(uint64_t f, uint32_t c) : frames(f), channels(c), data(f * c, 0.0f) {}
        uint64_t frames;
        uint32_t channels;
        std::vector<float> data;
    };
    // Frees the ring the block has let go of, if any.
    void collect() noexcept;

    std::atomic<uint64_t> delay_{0};
    std::atomic<uint32_t> channels_{0};
    std::atomic<uint64_t> reserved_frames_{0};
    std::atomic<uint32_t> reserved_channels_{0};
    // Built aside, taken by the block; the block's old ring waits in retired_ for the writer.
    std::atomic<ring*> pending_{nullptr};
    std::atomic<ring*> retired_{nullptr};
    // The block's own.
    ring* current_ = nullptr;
    uint64_t applied_ = 0;
    uint64_t write_ = 0;
    uint64_t filled_ = 0;
};

} // namespace audio
