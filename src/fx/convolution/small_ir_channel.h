#pragma once
// One channel of uniformly partitioned convolution: blocks of 128 frames, 256-point
// transforms, a latency of exactly 128 frames, and the products of the older partitions spread
// over the next block in four steps of 32 frames.
//
// prepare and the constructor allocate (not on the audio thread); the block steps, push_input,
// pull_output and process allocate nothing, lock nothing and make no system call. One thread
// at a time.
#include <atomic>
#include <cstdint>

#include "fx/convolution/convolution_memory.h"
#include "fx/convolution/fft_process_data.h"
#include "fx/convolution/impulse_data.h"
#include "fx/convolution/lazy_small_ir_processing.h"
#include "fx/core/real_fft.h"

namespace dsp::sampler {

class ir_spectrum;

class small_ir_channel {
public:
    static constexpr uint64_t block_frames = 128;
    static constexpr uint64_t slice_frames = 32;
    static constexpr uint64_t latency = 128;

    small_ir_channel();
    small_ir_channel(const small_ir_channel&) = delete;
    small_ir_channel& operator=(const small_ir_channel&) = delete;
    ~small_ir_channel() = default;

    // Sizes for impulses of up to length frames (0: nothing) and clears everything.
    // Throws std::bad_alloc or err::runtime_error; a failed prepare leaves the unit unprepared.
    void prepare(uint64_t length);
    void reset() noexcept;

    // Takes input up to the next 32-frame boundary; returns the frames taken.
    uint64_t push_input(const float* input, uint64_t n) noexcept;
    // The block step. A spectrum of more partitions than prepared for is refused: the block
    // goes unconvolved and refused_blocks counts it.
    void process_block(const ir_spectrum* spectrum) noexcept;
    // The block step that moves from old to new over this block (fading windows).
    void crossfade_ir(const ir_spectrum* old_spectrum, const ir_spectrum* new_spectrum) noexcept;
    void advance_deferred() noexcept;
    void pull_output(float* destination, uint64_t n) noexcept;
    // The standard loop; input and output may be the same buffer. Output gains ramp linearly.
    void process(const float* input, float* output, uint64_t n, const ir_spectrum* spectrum, float start_gain,
                 float end_gain) noexcept;

    // Where the last reference of a spectrum let go on the audio thread goes.
    void set_reclaimer(reclaimer* to) noexcept { deferred_.set_reclaimer(to); }
    // Blocks refused since the last call; for a log line written off the audio thread.
    uint64_t take_refused_blocks() noexcept { return refused_blocks_.exchange(0, std::memory_order_relaxed); }

    bool is_prepared() const noexcept { return prepared_; }
    bool is_block_complete() const noexcept { return block_complete_; }
    uint64_t fill_position() const noexcept { return fill_position_; }
    uint64_t partition_count() const noexcept { return partition_count_; }
    real_fft& fft() noexcept { return fft_; }
    const lazy_small_ir_processing& deferred() const noexcept { return deferred_; }

private:
    void allocate();
    void clear() noexcept;
    bool fits(const ir_spectrum* spectrum) noexcept;
    void crossfade_half(const ir_spectrum* spectrum, bool rising, uint64_t slot) noexcept;

    aligned_floats input_block_;
    ir_small_input_data input_;
    ir_small_process_data accumulator_;
    impulse_data output_;
    lazy_small_ir_processing deferred_;
    bool prepared_ = false;
    uint64_t fill_position_ = 0;
    uint64_t block_size_ = block_frames;
    uint64_t fft_size_ = 2 * block_frames;
    int32_t log2n_ = 8;
    uint64_t partition_count_ = 0;
    real_fft fft_;
    bool block_complete_ = false;
    std::atomic<uint64_t> refused_blocks_{0};
};

} // namespace dsp::sampler
