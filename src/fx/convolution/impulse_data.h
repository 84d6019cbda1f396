#pragma once
// The overlap-add output ring of the convolution engines: blocks × block size samples (a power
// of two). Stages add finished blocks of twice the block size ahead of the reader, which trails
// the first write position by the delay and clears what it reads.
#include <cstdint>

#include "fx/convolution/convolution_memory.h"

namespace dsp::sampler {

class impulse_data {
public:
    // blocks 0 allocates nothing (an unsized engine); otherwise blocks × block size must be a
    // power of two. Throws std::bad_alloc.
    impulse_data(uint64_t blocks, uint64_t block_size, uint64_t delay);

    // Zeroes the ring; the read position becomes (S − delay) & mask.
    void clear() noexcept;
    // Adds 2B samples at w modulo S (the second half wraps with it); returns (w + B) modulo S.
    uint64_t add_block(const float* samples, uint64_t w, uint64_t block_size) noexcept;
    void read(float* destination, uint64_t n) noexcept;
    // Sample i multiplied by g0 + i·(g1 − g0) / n.
    void read_ramped(float* destination, uint64_t n, float g0, float g1) noexcept;
    void read_add(float* destination, uint64_t n) noexcept;
    void swap(impulse_data& other) noexcept;

    uint64_t size() const noexcept { return size_; }
    uint64_t read_position() const noexcept { return read_position_; }
    const float* samples() const noexcept { return memory_.data(); }

private:
    aligned_floats memory_;
    uint64_t size_;
    uint64_t block_count_;
    uint64_t block_size_;
    uint64_t delay_;
    uint64_t mask_;
    uint64_t read_position_ = 0;
};

} // namespace dsp::sampler
