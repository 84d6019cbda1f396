#include "fx/convolution/ir_spectrum.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/err/exception.h"
#include "fx/core/real_fft.h"

namespace dsp::sampler {

void zero_unusable_values(float* values, uint64_t n) noexcept {
    for (uint64_t i = 0; i < n; ++i) {
        const int kind = std::fpclassify(values[i]);
        if (kind == FP_SUBNORMAL || kind == FP_NAN || kind == FP_INFINITE) values[i] = 0.0f;
    }
}

void bound_impulse_peak(float* const* channels, uint64_t count, uint64_t n) noexcept {
    float peak = 0.0f;
    for (uint64_t c = 0; c < count; ++c)
        for (uint64_t i = 0; i < n; ++i) peak = std::max(peak, std::fabs(channels[c][i]));
    if (!(peak > impulse_peak_limit)) return;
    // Divided, not multiplied by the reciprocal: near the largest float that would be subnormal.
    const float divisor = peak / impulse_peak_limit;
    for (uint64_t c = 0; c < count; ++c)
        for (uint64_t i = 0; i < n; ++i)
            channels[c][i] = std::clamp(channels[c][i] / divisor, -impulse_peak_limit, impulse_peak_limit);
}

namespace {

unsigned checked_log2_fft_size(uint64_t block_size) {
    if (block_size == 0 || !std::has_single_bit(block_size) || 2 * block_size > real_fft::work_frames)
        throw err::runtime_error("ir_spectrum: the block size must be a power of two of at most 16384 frames!");
    return unsigned(std::countr_zero(2 * block_size));
}

} // namespace

ir_spectrum::ir_spectrum(uint64_t block_size, uint64_t partition_count)
    : block_size_(block_size), partition_count_(partition_count) {
    checked_log2_fft_size(block_size);
    memory_.allocate(checked_size(partition_count, 2 * block_size));
}

ir_spectrum::ir_spectrum(const float* frames, uint64_t n, real_fft& fft, uint64_t block_size)
    : ir_spectrum(block_size, frames ? (n + block_size - 1) / std::max<uint64_t>(block_size, 1) : 0) {
    if (partition_count_ == 0) return;
    const unsigned log2n = checked_log2_fft_size(block_size);
    fft.init();
    float* scratch = fft.get_buffer(2);
    for (uint64_t j = 0; j < partition_count_; ++j) {
        float* part = memory_.data() + j * 2 * block_size_;
        const uint64_t first = j * block_size_;
        const uint64_t count = std::min(block_size_, n - first);
        std::memcpy(part, frames + first, std::size_t(count) * sizeof(float));
        zero_unusable_values(part, count);
        fft.forward(part, uint32_t(block_size_), log2n, scratch);
    }
}

memory::intrusive_ptr<ir_spectrum> ir_spectrum::blend(const ir_spectrum* a_spectrum, const ir_spectrum* b_spectrum,
                                                      uint64_t block_size, float a, float b) {
    const uint64_t a_count = a_spectrum ? a_spectrum->partition_count() : 0;
    const uint64_t b_count = b_spectrum ? b_spectrum->partition_count() : 0;
    if ((a_count && a_spectrum->block_size() != block_size) || (b_count && b_spectrum->block_size() != block_size))
        throw err::runtime_error("ir_spectrum::blend: the spectra have another block size!");
    memory::intrusive_ptr<ir_spectrum> result = make_blank(block_size, std::max(a_count, b_count));
    result->blend_into(a_spectrum, b_spectrum, a, b);
    return result;
}

memory::intrusive_ptr<ir_spectrum> ir_spectrum::make_blank(uint64_t block_size, uint64_t capacity) {
    return memory::intrusive_ptr<ir_spectrum>(new ir_spectrum(block_size, capacity));
}

bool ir_spectrum::blend_into(const ir_spectrum* a_spectrum, const ir_spectrum* b_spectrum, float a,
                             float b) noexcept {
    const uint64_t a_count = a_spectrum ? a_spectrum->partition_count() : 0;
    const uint64_t b_count = b_spectrum ? b_spectrum->partition_count() : 0;
    if ((a_count && a_spectrum->block_size() != block_size_) || (b_count && b_spectrum->block_size() != block_size_))
        return false;
    const uint64_t count = std::max(a_count, b_count);
    if (count > capacity()) return false;
    partition_count_ = count;
    const uint64_t n = 2 * block_size_;
    for (uint64_t i = 0; i < count; ++i) {
        float* out = memory_.data() + i * n;
        const float* pa = i < a_count ? a_spectrum->block(i) : nullptr;
        const float* pb = i < b_count ? b_spectrum->block(i) : nullptr;
        // One pass that the compiler vectorises: the blend, with values that are denormal or
        // not finite set to 0 (the test also catches NaN, which fails both comparisons).
        for (uint64_t k = 0; k < n; ++k) {
            const float v = (pa ? a * pa[k] : 0.0f) + (pb ? b * pb[k] : 0.0f);
            const float m = std::fabs(v);
            out[k] = m >= std::numeric_limits<float>::min() && m <= std::numeric_limits<float>::max() ? v : 0.0f;
        }
    }
    return true;
}

} // namespace dsp::sampler
