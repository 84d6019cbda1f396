#pragma once
// The slot rings of one stage of partitioned convolution: slots of 2B floats, each the time
// block or packed spectrum of one block of B frames. The input ring keeps the spectra of the
// newest input blocks; the accumulator ring sums the products that belong to each future
// output block (output-side accumulation) and overlap-adds the finished one into the output ring.
#include <cstdint>

#include "fx/convolution/convolution_memory.h"

namespace dsp::sampler {

class impulse_data;
class real_fft;

class fft_process_data {
public:
    // A count other than 0 sizes the ring at once. Throws std::bad_alloc.
    fft_process_data(uint64_t count, uint64_t block_size);
    fft_process_data(const fft_process_data&) = delete;
    fft_process_data& operator=(const fft_process_data&) = delete;
    virtual ~fft_process_data() = default;

    // count slots, cleared; the memory only grows. Throws std::bad_alloc and then keeps the old size.
    virtual void resize(uint64_t count);
    virtual void clear() noexcept;

    float* slot(uint64_t index) const noexcept { return memory_.data() + (index % count_) * fft_size_; }
    uint64_t slot_count() const noexcept { return count_; }
    uint64_t block_size() const noexcept { return block_size_; }
    uint64_t fft_size() const noexcept { return fft_size_; }
    uint64_t float_count() const noexcept { return float_count_; }
    void swap(fft_process_data& other) noexcept;

protected:
    aligned_floats memory_;
    uint64_t float_count_ = 0;
    uint64_t count_ = 0;
    uint64_t block_size_;
    uint64_t fft_size_;
};

class ir_small_input_data : public fft_process_data {
public:
    ir_small_input_data(uint64_t count, uint64_t block_size);

    void clear() noexcept override;
    // The next slot takes B frames followed by B zeros and becomes the newest.
    void push_block(const float* frames) noexcept;
    // Forward transform of the newest slot in place.
    void transform_newest(unsigned log2n, real_fft& fft) noexcept;
    uint64_t write_index() const noexcept { return write_index_; }
    void swap(ir_small_input_data& other) noexcept;

private:
    uint64_t write_index_ = 0;
};

class ir_small_process_data : public fft_process_data {
public:
    ir_small_process_data(uint64_t count, uint64_t block_size, uint64_t first_write_position);

    void clear() noexcept override;
    // Adds the 2B floats of spectrum to slot (index modulo count).
    void accumulate(uint64_t index, const float* spectrum) noexcept;
    // Inverse transform of the current slot, overlap-added into output at the write position;
    // the slot is cleared and the next one becomes current.
    void finish_slot(impulse_data& output, unsigned log2n, real_fft& fft) noexcept;

    uint64_t current_slot() const noexcept { return current_slot_; }
    uint64_t write_position() const noexcept { return write_position_; }
    void swap(ir_small_process_data& other) noexcept;

private:
    uint64_t current_slot_ = 0;
    uint64_t write_position_;
    uint64_t first_write_position_;
};

} // namespace dsp::sampler
