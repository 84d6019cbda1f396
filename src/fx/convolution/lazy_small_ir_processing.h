#pragma once
// The work of one input block in one stage: its spectrum multiplied by the impulse's
// partitions, a few at a time, each product added to the accumulator slot that lies the
// partition's index ahead of the block's own. The spectrum is held by reference while partitions
// remain; when the record lets it go on the audio thread, the reclaimer (if set) frees it elsewhere.
#include <cstdint>

namespace dsp::sampler {

class impulse_data;
class ir_small_input_data;
class ir_small_process_data;
class ir_spectrum;
class real_fft;
class reclaimer;

class lazy_small_ir_processing {
public:
    lazy_small_ir_processing(ir_small_input_data* input, ir_small_process_data* accumulator, impulse_data* output,
                             uint64_t block_size) noexcept;
    lazy_small_ir_processing(const lazy_small_ir_processing&) = delete;
    lazy_small_ir_processing& operator=(const lazy_small_ir_processing&) = delete;
    virtual ~lazy_small_ir_processing();

    // Pushes B frames into the input ring and binds spectrum (releasing the one held) with
    // partitions first .. last − 1 pending.
    void start(const float* frames, const ir_spectrum* spectrum, uint64_t first, uint64_t last) noexcept;
    void transform_input(real_fft& fft) noexcept;
    // Up to n further partitions, stopping at the last.
    void advance(uint64_t n, real_fft& fft) noexcept;
    // One more of d steps: brings the partitions done up to step × last / d.
    void advance_deferred(uint64_t divisor, real_fft& fft) noexcept;
    void multiply_accumulate(uint64_t partition, real_fft& fft) noexcept;
    void finish_block(real_fft& fft) noexcept;
    // Releases the spectrum and clears the counters.
    void stop() noexcept;
    // Exchanges every field, the ring pointers included (see bind), but keeps each record's
    // reclaimer and product count.
    void swap(lazy_small_ir_processing& other) noexcept;
    // Points the record at other rings (after an owner swapped records but kept its rings).
    void bind(ir_small_input_data* input, ir_small_process_data* accumulator, impulse_data* output) noexcept;

    void set_reclaimer(reclaimer* to) noexcept { reclaimer_ = to; }
    // A block has been started and not stopped: its accumulator slots still need finishing.
    bool is_active() const noexcept { return spectrum_ != nullptr; }
    bool has_pending_partitions() const noexcept { return next_partition_ < last_partition_; }
    uint64_t next_partition() const noexcept { return next_partition_; }
    uint64_t last_partition() const noexcept { return last_partition_; }
    const ir_spectrum* spectrum() const noexcept { return spectrum_; }
    // Products made since construction: a test hook for the schedule.
    uint64_t products_done() const noexcept { return products_done_; }

private:
    const ir_spectrum* spectrum_ = nullptr;
    ir_small_input_data* input_;
    uint64_t input_slot_ = 0;
    ir_small_process_data* accumulator_;
    impulse_data* output_;
    uint64_t accumulator_slot_ = 0;
    uint64_t next_partition_ = 0;
    uint64_t last_partition_ = 0;
    uint64_t block_size_;
    uint64_t fft_size_;
    int32_t log2n_;
    int32_t step_count_ = 0;
    reclaimer* reclaimer_ = nullptr;
    uint64_t products_done_ = 0;
};

} // namespace dsp::sampler
