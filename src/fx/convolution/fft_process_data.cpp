#include "fx/convolution/fft_process_data.h"

#include <cstring>
#include <utility>

#include "fx/convolution/impulse_data.h"
#include "fx/core/real_fft.h"

namespace dsp::sampler {

fft_process_data::fft_process_data(uint64_t count, uint64_t block_size)
    : block_size_(block_size), fft_size_(2 * block_size) {
    if (count != 0) fft_process_data::resize(count);
}

void fft_process_data::resize(uint64_t count) {
    const uint64_t floats = checked_size(count, fft_size_);
    if (floats != float_count_) {
        memory_.reserve(floats);
        float_count_ = floats;
    }
    count_ = count;
    clear();
}

void fft_process_data::clear() noexcept {
    if (float_count_) std::memset(memory_.data(), 0, std::size_t(float_count_) * sizeof(float));
}

void fft_process_data::swap(fft_process_data& other) noexcept {
    memory_.swap(other.memory_);
    std::swap(float_count_, other.float_count_);
    std::swap(count_, other.count_);
    std::swap(block_size_, other.block_size_);
    std::swap(fft_size_, other.fft_size_);
}

ir_small_input_data::ir_small_input_data(uint64_t count, uint64_t block_size) : fft_process_data(count, block_size) {}

void ir_small_input_data::clear() noexcept {
    fft_process_data::clear();
    write_index_ = 0;
}

void ir_small_input_data::push_block(const float* frames) noexcept {
    if (count_ == 0) return;
    write_index_ = write_index_ + 1 == count_ ? 0 : write_index_ + 1;
    float* s = slot(write_index_);
    std::memcpy(s, frames, std::size_t(block_size_) * sizeof(float));
    std::memset(s + block_size_, 0, std::size_t(block_size_) * sizeof(float));
}

void ir_small_input_data::transform_newest(unsigned log2n, real_fft& fft) noexcept {
    if (count_ == 0) return;
    fft.forward(slot(write_index_), uint32_t(block_size_), log2n, fft.get_buffer(2));
}

void ir_small_input_data::swap(ir_small_input_data& other) noexcept {
    fft_process_data::swap(other);
    std::swap(write_index_, other.write_index_);
}

ir_small_process_data::ir_small_process_data(uint64_t count, uint64_t block_size, uint64_t first_write_position)
    : fft_process_data(count, block_size), write_position_(first_write_position),
      first_write_position_(first_write_position) {}

void ir_small_process_data::clear() noexcept {
    fft_process_data::clear();
    current_slot_ = 0;
    write_position_ = first_write_position_;
}

void ir_small_process_data::accumulate(uint64_t index, const float* spectrum) noexcept {
    if (count_ == 0) return;
    float* s = slot(index);
    for (uint64_t i = 0; i < fft_size_; ++i) s[i] += spectrum[i];
}

void ir_small_process_data::finish_slot(impulse_data& output, unsigned log2n, real_fft& fft) noexcept {
    if (count_ == 0) return;
    float* s = slot(current_slot_);
    fft.inverse(s, uint32_t(block_size_), log2n, s);
    write_position_ = output.add_block(s, write_position_, block_size_);
    std::memset(s, 0, std::size_t(fft_size_) * sizeof(float));
    current_slot_ = current_slot_ + 1 == count_ ? 0 : current_slot_ + 1;
}

void ir_small_process_data::swap(ir_small_process_data& other) noexcept {
    fft_process_data::swap(other);
    std::swap(current_slot_, other.current_slot_);
    std::swap(write_position_, other.write_position_);
    std::swap(first_write_position_, other.first_write_position_);
}

} // namespace dsp::sampler
