#pragma once
// The inner loops of the frame decoders, packed and masked: one pass per channel over
// interleaved frames, each sample read from exactly its own bytes. Offsets and
// strides are 64-bit, so a long run of wide frames cannot wrap.
#include <cstdint>

namespace audiofiles::kernels {

// Integer samples scaled as left-aligned signed 32-bit values, bits outside the mask cleared;
// unsigned samples are offset by half their range first. Output c receives channel c; a null
// output skips its channel. Instantiated once (sample_kernels.cpp) for every width and order
// the decoders read, so the packed and the masked forms run the very same loops.
template <unsigned Bytes, bool BigEndian, bool Unsigned>
void integer_frames(const uint8_t* source, uint64_t frames, uint64_t channels, uint64_t stride, uint32_t mask,
                    float* const* outputs) noexcept;

// Single-precision floats moved bit for bit: NaNs, infinities and denormals pass unchanged.
template <bool BigEndian>
void float_frames(const uint8_t* source, uint64_t frames, uint64_t channels, uint64_t stride,
                  float* const* outputs) noexcept;

} // namespace audiofiles::kernels
