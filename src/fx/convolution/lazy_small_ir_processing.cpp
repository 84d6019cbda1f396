#include "fx/convolution/lazy_small_ir_processing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "fx/convolution/fft_process_data.h"
#include "fx/convolution/ir_spectrum.h"
#include "fx/core/real_fft.h"

namespace dsp::sampler {

lazy_small_ir_processing::lazy_small_ir_processing(ir_small_input_data* input, ir_small_process_data* accumulator,
                                                   impulse_data* output, uint64_t block_size) noexcept
    : input_(input), accumulator_(accumulator), output_(output), block_size_(block_size), fft_size_(2 * block_size),
      log2n_(int32_t(std::log2(double(2 * block_size)) + 0.1)) {}

// Owners are destroyed off the audio thread, and the reclaimer may already be gone.
lazy_small_ir_processing::~lazy_small_ir_processing() { release_reference(spectrum_, nullptr); }

void lazy_small_ir_processing::start(const float* frames, const ir_spectrum* spectrum, uint64_t first,
                                     uint64_t last) noexcept {
    input_->push_block(frames);
    if (spectrum) spectrum->add_reference();
    release_reference(std::exchange(spectrum_, spectrum), reclaimer_);
    next_partition_ = first;
    last_partition_ = last;
    input_slot_ = input_->write_index();
    accumulator_slot_ = accumulator_->current_slot();
    step_count_ = 0;
}

void lazy_small_ir_processing::transform_input(real_fft& fft) noexcept { input_->transform_newest(unsigned(log2n_), fft); }

void lazy_small_ir_processing::advance(uint64_t n, real_fft& fft) noexcept {
    const uint64_t end = std::min(next_partition_ + n, last_partition_);
    for (uint64_t p = next_partition_; p < end; ++p) multiply_accumulate(p, fft);
    if (end > next_partition_) next_partition_ = end;
}

void lazy_small_ir_processing::advance_deferred(uint64_t divisor, real_fft& fft) noexcept {
    ++step_count_;
    const uint64_t due = uint64_t(step_count_) * last_partition_ / divisor;
    if (due > next_partition_) advance(due - next_partition_, fft);
}

void lazy_small_ir_processing::multiply_accumulate(uint64_t partition, real_fft& fft) noexcept {
    if (!spectrum_ || partition >= spectrum_->partition_count()) return;
    float* product = fft.get_buffer(1);
    std::memcpy(product, input_->slot(input_slot_), std::size_t(fft_size_) * sizeof(float));
    real_fft::multiply_spectra(spectrum_->block(partition), product, uint32_t(block_size_));
    accumulator_->accumulate(accumulator_slot_ + partition, product);
    ++products_done_;
}

void lazy_small_ir_processing::finish_block(real_fft& fft) noexcept {
    accumulator_->finish_slot(*output_, unsigned(log2n_), fft);
}

void lazy_small_ir_processing::stop() noexcept {
    release_reference(std::exchange(spectrum_, nullptr), reclaimer_);
    step_count_ = 0;
    next_partition_ = 0;
    last_partition_ = 0;
}

void lazy_small_ir_processing::swap(lazy_small_ir_processing& other) noexcept {
    std::swap(spectrum_, other.spectrum_);
    std::swap(input_, other.input_);
    std::swap(input_slot_, other.input_slot_);
    std::swap(accumulator_, other.accumulator_);
    std::swap(output_, other.output_);
    std::swap(accumulator_slot_, other.accumulator_slot_);
    std::swap(next_partition_, other.next_partition_);
    std::swap(last_partition_, other.last_partition_);
    std::swap(block_size_, other.block_size_);
    std::swap(fft_size_, other.fft_size_);
    std::swap(log2n_, other.log2n_);
    std::swap(step_count_, other.step_count_);
}

void lazy_small_ir_processing::bind(ir_small_input_data* input, ir_small_process_data* accumulator,
                                    impulse_data* output) noexcept {
    input_ = input;
    accumulator_ = accumulator;
    output_ = output;
}

} // namespace dsp::sampler
