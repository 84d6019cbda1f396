#pragma once
// Sets of equally long float channel buffers and the per-thread render scratch built from
// them. Everything a block needs is allocated before the block; resizing only grows.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace memory {

// One heap block: the channel pointer table first, then the channels, each starting on a
// 16-byte boundary and a multiple of 16 bytes apart, so vector loops may run to the stride.
// Channel data is not initialised.
class buffers {
public:
    // Frame count and channel count are at least 1.
    buffers(std::size_t frames, std::size_t channels);
    ~buffers();
    buffers(const buffers&) = delete;
    buffers& operator=(const buffers&) = delete;

    float* get(std::size_t channel) const noexcept { return table()[channel]; }
    float* operator[](std::size_t channel) const noexcept { return get(channel); }

    std::size_t get_frame_count() const noexcept { return frames_; }
    std::size_t get_channel_count() const noexcept { return channels_; }
    std::size_t get_stride() const noexcept { return stride_; }
    std::size_t get_allocated_size() const noexcept { return allocated_; }

    // New frame count; the block is replaced (contents lost) only when it is too small.
    void resize(std::size_t frames);

    static std::size_t stride_for(std::size_t frames) noexcept { return (frames * sizeof(float) + 15) & ~std::size_t{15}; }
    static std::size_t block_size_for(std::size_t frames, std::size_t channels) noexcept {
        return (stride_for(frames) + sizeof(float*)) * channels + 32;
    }

private:
    float** table() const noexcept { return reinterpret_cast<float**>(block_); }
    void build_table() noexcept;

    std::size_t frames_ = 0;
    std::size_t channels_ = 0;
    std::size_t stride_ = 0;
    std::size_t allocated_ = 0;
    unsigned char* block_ = nullptr;
};

} // namespace memory

namespace dsp::sampler {

// The render scratch of one thread: nine channel sets and 38 single buffers of one frame
// count, lent to voices and effects during a block and never shared between threads.
class render_buffers {
public:
    static constexpr std::size_t set_count = 9;
    static constexpr std::size_t single_count = 38;
    static constexpr std::array<std::size_t, set_count> set_channels{9, 9, 9, 18, 1, 1, 9, 9, 2};

    explicit render_buffers(std::size_t frames);
    render_buffers(const render_buffers&) = delete;
    render_buffers& operator=(const render_buffers&) = delete;

    // Grows every buffer to the frame count; never shrinks.
    void resize(std::size_t frames);

    std::size_t get_frame_count() const noexcept { return sets_[3]->get_frame_count(); }
    memory::buffers& get_set(std::size_t index) noexcept { return *sets_[index]; }
    float* get_single(std::size_t index) noexcept { return singles_[index]->get(0); }

private:
    std::array<std::unique_ptr<memory::buffers>, set_count> sets_;
    std::array<std::unique_ptr<memory::buffers>, single_count> singles_;
};

} // namespace dsp::sampler
