#include "fx/convolution/impulse_data.h"

#include <bit>
#include <utility>

#include "base/err/assert.h"

namespace dsp::sampler {

impulse_data::impulse_data(uint64_t blocks, uint64_t block_size, uint64_t delay)
    : size_(checked_size(blocks, block_size)), block_count_(blocks), block_size_(block_size), delay_(delay),
      mask_(size_ ? size_ - 1 : 0) {
    CORVATH_ASSERT(size_ == 0 || std::has_single_bit(size_));
    memory_.allocate(size_);
    clear();
}

void impulse_data::clear() noexcept {
    memory_.zero();
    read_position_ = (size_ - delay_) & mask_;
}

uint64_t impulse_data::add_block(const float* samples, uint64_t w, uint64_t block_size) noexcept {
    if (size_ == 0) return 0;
    w &= mask_;
    float* ring = memory_.data();
    float* first = ring + w;
    for (uint64_t i = 0; i < block_size; ++i) first[i] += samples[i];
    float* second = ring + ((w + block_size) & mask_);
    for (uint64_t i = 0; i < block_size; ++i) second[i] += samples[block_size + i];
    return (w + block_size) & mask_;
}

void impulse_data::read(float* destination, uint64_t n) noexcept {
    if (size_ == 0) {
        for (uint64_t i = 0; i < n; ++i) destination[i] = 0.0f;
        return;
    }
    float* ring = memory_.data();
    for (uint64_t i = 0; i < n; ++i) {
        destination[i] = ring[read_position_];
        ring[read_position_] = 0.0f;
        read_position_ = (read_position_ + 1) & mask_;
    }
}

void impulse_data::read_ramped(float* destination, uint64_t n, float g0, float g1) noexcept {
    if (size_ == 0) {
        for (uint64_t i = 0; i < n; ++i) destination[i] = 0.0f;
        return;
    }
    float* ring = memory_.data();
    const float step = n ? (g1 - g0) / float(n) : 0.0f;
    for (uint64_t i = 0; i < n; ++i) {
        destination[i] = ring[read_position_] * (g0 + float(i) * step);
        ring[read_position_] = 0.0f;
        read_position_ = (read_position_ + 1) & mask_;
    }
}

void impulse_data::read_add(float* destination, uint64_t n) noexcept {
    if (size_ == 0) return;
    float* ring = memory_.data();
    for (uint64_t i = 0; i < n; ++i) {
        destination[i] += ring[read_position_];
        ring[read_position_] = 0.0f;
        read_position_ = (read_position_ + 1) & mask_;
    }
}

void impulse_data::swap(impulse_data& other) noexcept {
    memory_.swap(other.memory_);
    std::swap(size_, other.size_);
    std::swap(block_count_, other.block_count_);
    std::swap(block_size_, other.block_size_);
    std::swap(delay_, other.delay_);
    std::swap(mask_, other.mask_);
    std::swap(read_position_, other.read_position_);
}

} // namespace dsp::sampler
