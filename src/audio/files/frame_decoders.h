#pragma once
// Stateless decoders from packed interleaved frames (no gaps, no container wider than the
// sample) to one float buffer per channel, one per stored sample format. Integer samples are
// divided by 2^(bits - 1) of their width: no offset, clipping or dither; floats move bit for
// bit. 20-bit samples stored in three bytes decode as 24-bit ones.
//
// For every channel whose destination is not null the decoder writes `frames` floats and reads
// exactly that channel's bytes of each frame, nothing past the last sample of the last frame.
#include <cstdint>

namespace audiofiles {

using frame_decoder = void (*)(const uint8_t* source, float* const* destinations, uint64_t channels,
                               uint64_t frames);

void decode_int8(const uint8_t* source, float* const* destinations, uint64_t channels, uint64_t frames) noexcept;
void decode_int16_be(const uint8_t* source, float* const* destinations, uint64_t channels, uint64_t frames) noexcept;
void decode_int16_le(const uint8_t* source, float* const* destinations, uint64_t channels, uint64_t frames) noexcept;
void decode_int24_be(const uint8_t* source, float* const* destinations, uint64_t channels, uint64_t frames) noexcept;
void decode_int24_le(const uint8_t* source, float* const* destinations, uint64_t channels, uint64_t frames) noexcept;
void decode_int32_be(const uint8_t* source, float* const* destinations, uint64_t channels, uint64_t frames) noexcept;
void decode_float32_be(const uint8_t* source, float* const* destinations, uint64_t channels,
                       uint64_t frames) noexcept;
void decode_float32_le(const uint8_t* source, float* const* destinations, uint64_t channels,
                       uint64_t frames) noexcept;

} // namespace audiofiles
