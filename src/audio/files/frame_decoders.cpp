#include "audio/files/frame_decoders.h"

#include "audio/files/sample_kernels.h"

namespace audiofiles {

namespace {

constexpr uint32_t all_bits = ~uint32_t(0);

// Packed frames: one frame is every channel's sample, back to back.
template <unsigned Bytes, bool BigEndian>
inline void decode_integer(const uint8_t* source, float* const* destinations, uint64_t channels,
                           uint64_t frames) noexcept {
    kernels::integer_frames<Bytes, BigEndian, false>(source, frames, channels, channels * Bytes, all_bits,
                                                     destinations);
}

} // namespace

void decode_int8(const uint8_t* source, float* const* destinations, uint64_t channels, uint64_t frames) noexcept {
    decode_integer<1, true>(source, destinations, channels, frames);
}

void decode_int16_be(const uint8_t* source, float* const* destinations, uint64_t channels, uint64_t frames) noexcept {
    decode_integer<2, true>(source, destinations, channels, frames);
}

void decode_int16_le(const uint8_t* source, float* const* destinations, uint64_t channels, uint64_t frames) noexcept {
    decode_integer<2, false>(source, destinations, channels, frames);
}

void decode_int24_be(const uint8_t* source, float* const* destinations, uint64_t channels, uint64_t frames) noexcept {
    decode_integer<3, true>(source, destinations, channels, frames);
}

void decode_int24_le(const uint8_t* source, float* const* destinations, uint64_t channels, uint64_t frames) noexcept {
    decode_integer<3, false>(source, destinations, channels, frames);
}

void decode_int32_be(const uint8_t* source, float* const* destinations, uint64_t channels, uint64_t frames) noexcept {
    decode_integer<4, true>(source, destinations, channels, frames);
}

void decode_float32_be(const uint8_t* source, float* const* destinations, uint64_t channels,
                       uint64_t frames) noexcept {
    kernels::float_frames<true>(source, frames, channels, channels * 4, destinations);
}

void decode_float32_le(const uint8_t* source, float* const* destinations, uint64_t channels,
                       uint64_t frames) noexcept {
    kernels::float_frames<false>(source, frames, channels, channels * 4, destinations);
}

} // namespace audiofiles
