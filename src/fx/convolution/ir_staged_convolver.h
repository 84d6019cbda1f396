#pragma once
// Convolution with long impulses at a fixed latency of 128 frames: the impulse is cut into
// frames 0–1023 (partitions of 128), 1024–4095 (partitions of 1024) and 4096 onwards
// (partitions of 4096), convolved by three uniformly partitioned stages whose work is spread
// over every 32 frames by a fixed schedule, so a long impulse causes no load peak at the
// 4096-frame boundaries.
//
// Constructors allocate (throwing std::bad_alloc; a convolver is never ready with parts
// missing); process and process_adding allocate nothing, lock nothing and make no system
// call. A convolver and its real_fft serve one thread at a time.
#include <array>
#include <atomic>
#include <cstdint>

#include "base/memory/intrusive_ptr.h"
#include "fx/convolution/convolution_memory.h"
#include "fx/convolution/fft_process_data.h"
#include "fx/convolution/impulse_data.h"
#include "fx/convolution/ir_spectrum.h"
#include "fx/convolution/lazy_small_ir_processing.h"

namespace dsp::sampler {

class real_fft;

// The prepared impulse of one channel; never changed after construction.
class ir_staged_data : public reclaimable {
public:
    static constexpr uint64_t stage_count = 3;

    // No samples or n = 0 give no segments. Throws std::bad_alloc or err::runtime_error.
    ir_staged_data(const float* samples, uint64_t n, real_fft& fft);

    // Segment 0, 1 or 2; null where the impulse does not reach it.
    const ir_spectrum* segment(uint64_t stage) const noexcept { return segments_[stage].get(); }
    uint64_t length() const noexcept { return length_; }

private:
    std::array<memory::intrusive_ptr<ir_spectrum>, stage_count> segments_;
    uint64_t length_;
};

class ir_staged_convolver {
public:
    static constexpr uint64_t latency = 128;
    static constexpr uint64_t ring_frames = 4096;
    static constexpr uint64_t slice_frames = 32;
    static constexpr uint64_t slice_count = ring_frames / slice_frames;
    static constexpr std::array<uint64_t, 3> stage_blocks{128, 1024, 4096};
    static constexpr std::array<uint64_t, 3> stage_offsets{0, 1024, 4096};
    // Steps over which stage 3 spreads a block's partitions: the marked slices of a cycle.
    static constexpr uint64_t stage3_steps = 117;

    // One row per 32-frame slice of the 4096-frame cycle.
    struct schedule_row {
        uint8_t stage1_units;
        uint8_t stage2_units;
        uint8_t stage3_step;
        uint8_t stage2_output;
    };
    static const std::array<schedule_row, slice_count>& schedule() noexcept;

    // Sized for impulses of up to max_length frames; 0 leaves it unsized and not ready.
    explicit ir_staged_convolver(uint64_t max_length = 0);
    // The dimensions of other, none of its history.
    ir_staged_convolver(const ir_staged_convolver& other);
    ir_staged_convolver& operator=(const ir_staged_convolver&) = delete;
    ~ir_staged_convolver() = default;

    void swap(ir_staged_convolver& other) noexcept;
    void assign(const ir_staged_convolver& other);
    void reset() noexcept;

    // Feeds n frames, then writes the n oldest output frames over output (process) or adds
    // them to it (process_adding); any n, taken in pieces of one cycle. Nothing at all happens when the convolver is not ready,
    // data is null or has no first segment, or fft has not been initialised.
    void process(const float* input, float* output, uint64_t n, const ir_staged_data* data, real_fft& fft) noexcept;
    void process_adding(const float* input, float* output, uint64_t n, const ir_staged_data* data,
                        real_fft& fft) noexcept;

    void set_reclaimer(reclaimer* to) noexcept;
    // Stage starts refused since the last call (impulse data longer than sized for).
    uint64_t take_refused_blocks() noexcept { return refused_blocks_.exchange(0, std::memory_order_relaxed); }

    bool is_ready() const noexcept { return ready_; }
    uint64_t block_count() const noexcept { return blocks_; }
    uint64_t ring_position() const noexcept { return ring_position_; }
    // Test hook: products made by stage 0, 1 or 2 since construction.
    uint64_t products_done(uint64_t stage) const noexcept { return schedulers_[stage].products_done(); }

private:
    bool can_run(const ir_staged_data* data, const real_fft& fft) const noexcept;
    void feed(const float* input, uint64_t n, const ir_staged_data& data, real_fft& fft) noexcept;
    void schedule_step(uint64_t position, const ir_staged_data& data, real_fft& fft) noexcept;
    void start_stage(uint64_t stage, const ir_spectrum* segment) noexcept;
    void bind_schedulers() noexcept;

    aligned_floats input_ring_;
    std::array<ir_small_input_data, 3> inputs_;
    std::array<ir_small_process_data, 3> accumulators_;
    impulse_data output_;
    std::array<lazy_small_ir_processing, 3> schedulers_;
    bool ready_ = false;
    uint64_t ring_position_ = 0;
    uint64_t slice_length_ = slice_frames;
    uint64_t slice_mask_ = slice_frames - 1;
    uint64_t blocks_;
    std::atomic<uint64_t> refused_blocks_{0};
};

} // namespace dsp::sampler
