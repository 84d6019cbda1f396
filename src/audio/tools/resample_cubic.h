#pragma once
// Cubic (Catmull-Rom) resampling of plain float buffers, for effects that bring impulse
// responses to the output rate. Output k is the source read at t + 1 with t = k step
// (accumulated in double precision): the curve between samples i + 1 and i + 2, i = trunc(t).
#include <cstdint>

namespace Audio::tools {

// Reads source[i .. i + 3] for every output: the source needs three samples of headroom
// beyond the last i.
void resample_cubic(float* destination, const float* source, uint64_t n, double step) noexcept;
// Reads only source[0 .. length): samples at or beyond the end count as 0, and an output whose
// i lies at or beyond the end is 0.
void resample_cubic_bounded(float* destination, const float* source, uint64_t n, uint64_t length,
                            double step) noexcept;

} // namespace Audio::tools
