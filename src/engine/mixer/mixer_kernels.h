#pragma once
// The mixer's own loops where the shared block operations pay for generality it does not use.
#include <cstdint>

namespace dsp::mixer {

// Audio::tools::store_limited_ramp at one finite gain, the same bits, eight frames at a time
// where the processor has AVX: dst = src * gain with NaN to 0 and clamped to ±limit, exactly n
// frames at any alignment (the outputs write the host's buffers with it); answers max(peak,
// the largest magnitude stored).
float store_limited(float* dst, const float* src, uint64_t n, float gain, float limit, float peak) noexcept;

} // namespace dsp::mixer
