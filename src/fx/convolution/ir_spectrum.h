#pragma once
// The partitioned spectrum of an impulse: partition j is the packed real spectrum of impulse
// frames j·B .. j·B + B − 1 followed by B zeros, the form in which the convolution engines
// multiply it. Built off the audio thread; shared read-only by atomic count afterwards.
#include <cstdint>

#include "base/memory/intrusive_ptr.h"
#include "fx/convolution/convolution_memory.h"

namespace dsp::sampler {

class real_fft;

class ir_spectrum : public reclaimable {
public:
    // No frames or n = 0 give no partitions. Otherwise ceil(n / B) partitions; frames that are
    // denormal or not finite count as 0 (one NaN would otherwise spread through every later
    // output). Initialises fft; throws std::bad_alloc or err::runtime_error.
    ir_spectrum(const float* frames, uint64_t n, real_fft& fft, uint64_t block_size);

    // a × A + b × B partition by partition over the longer of the two (the shorter one counts
    // as zeros past its end); denormals of the result set to 0. Both must have block_size.
    static memory::intrusive_ptr<ir_spectrum> blend(const ir_spectrum* a_spectrum, const ir_spectrum* b_spectrum,
                                                    uint64_t block_size, float a, float b);
    // An all-zero spectrum with room for capacity partitions, for blend_into. Throws like blend.
    static memory::intrusive_ptr<ir_spectrum> make_blank(uint64_t block_size, uint64_t capacity);
    // The blend above written into this spectrum, which then has as many partitions as the
    // longer of the two; allocates nothing, so an audio thread may call it. False, with nothing
    // changed, when this one has room for fewer partitions or another block size.
    bool blend_into(const ir_spectrum* a_spectrum, const ir_spectrum* b_spectrum, float a, float b) noexcept;
    uint64_t capacity() const noexcept { return memory_.size() / (2 * block_size_); }

    const float* block(uint64_t partition) const noexcept { return memory_.data() + partition * 2 * block_size_; }
    uint64_t block_size() const noexcept { return block_size_; }
    uint64_t partition_count() const noexcept { return partition_count_; }

private:
    explicit ir_spectrum(uint64_t block_size, uint64_t partition_count);

    aligned_floats memory_;
    uint64_t block_size_;
    uint64_t partition_count_;
};

// Sets denormal and non-finite values to 0.
void zero_unusable_values(float* values, uint64_t n) noexcept;

// The loudest sample an impulse may hold: full scale, the most an integer file can give. A float
// file may hold any value; one above full scale is scaled down whole (its shape and the balance
// of its channels kept), so that no file makes a convolution louder than a full-scale integer
// impulse of the same shape would. The values must be finite.
inline constexpr float impulse_peak_limit = 1.0f;
// Scales the channels' first n values together when their peak lies above the limit.
void bound_impulse_peak(float* const* channels, uint64_t count, uint64_t n) noexcept;

} // namespace dsp::sampler
