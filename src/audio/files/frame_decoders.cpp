#include "audio/files/frame_decoders.h"

#include <string>

#include "audio/files/audio_file_error.h"
#include "audio/files/sample_kernels.h"

namespace audiofiles {

namespace {

constexpr uint32_t all_bits = ~uint32_t(0);

// Packed frames: one frame is every channel's sample, back to back.
template <unsigned Bytes, bool BigEndian, bool Unsigned = false>
inline void decode_integer(const uint8_t* source, float* const* destinations, uint64_t channels,
                           uint64_t frames) noexcept {
    kernels::integer_frames<Bytes, BigEndian, Unsigned>(source, frames, channels, channels * Bytes, all_bits,
                                                        destinations);
}

template <unsigned Bytes, bool BigEndian, bool Unsigned>
void decode_masked(const uint8_t* source, float* const* destinations, uint64_t channels, uint64_t frames,
                   uint64_t stride, uint32_t mask) noexcept {
    kernels::integer_frames<Bytes, BigEndian, Unsigned>(source, frames, channels, stride, mask, destinations);
}

template <bool BigEndian>
void decode_strided_float(const uint8_t* source, float* const* destinations, uint64_t channels, uint64_t frames,
                          uint64_t stride, uint32_t) noexcept {
    kernels::float_frames<BigEndian>(source, frames, channels, stride, destinations);
}

uint32_t valid_bits_mask(const sample_layout& layout) noexcept {
    const uint32_t dropped = 32 - layout.valid_bits;
    return dropped == 0 ? all_bits : all_bits << dropped;
}

frame_decoder member_of(const sample_layout& layout) noexcept {
    const bool be = layout.big_endian;
    if (layout.coding == sample_coding::ieee_float) return be ? decode_float32_be : decode_float32_le;
    switch (layout.container_bytes) {
    case 1: return layout.coding == sample_coding::unsigned_integer ? decode_uint8 : decode_int8;
    case 2: return be ? decode_int16_be : decode_int16_le;
    case 3: return be ? decode_int24_be : decode_int24_le;
    default: return be ? decode_int32_be : decode_int32_le;
    }
}

template <bool BigEndian>
frame_decoding::masked_decoder masked_of(const sample_layout& layout) noexcept {
    if (layout.coding == sample_coding::ieee_float) return decode_strided_float<BigEndian>;
    switch (layout.container_bytes) {
    case 1:
        return layout.coding == sample_coding::unsigned_integer ? decode_masked<1, BigEndian, true>
                                                                : decode_masked<1, BigEndian, false>;
    case 2: return decode_masked<2, BigEndian, false>;
    case 3: return decode_masked<3, BigEndian, false>;
    default: return decode_masked<4, BigEndian, false>;
    }
}

} // namespace

void decode_int8(const uint8_t* source, float* const* destinations, uint64_t channels, uint64_t frames) noexcept {
    decode_integer<1, true>(source, destinations, channels, frames);
}

void decode_uint8(const uint8_t* source, float* const* destinations, uint64_t channels, uint64_t frames) noexcept {
    decode_integer<1, false, true>(source, destinations, channels, frames);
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

void decode_int32_le(const uint8_t* source, float* const* destinations, uint64_t channels, uint64_t frames) noexcept {
    decode_integer<4, false>(source, destinations, channels, frames);
}

void decode_float32_be(const uint8_t* source, float* const* destinations, uint64_t channels,
                       uint64_t frames) noexcept {
    kernels::float_frames<true>(source, frames, channels, channels * 4, destinations);
}

void decode_float32_le(const uint8_t* source, float* const* destinations, uint64_t channels,
                       uint64_t frames) noexcept {
    kernels::float_frames<false>(source, frames, channels, channels * 4, destinations);
}

// ---- the readers' choice ---------------------------------------------------------------------

bool is_decodable(const sample_layout& layout) noexcept {
    if (layout.channels == 0 || layout.container_bytes == 0 || layout.container_bytes > 4) return false;
    if (uint64_t(layout.bytes_per_frame) < uint64_t(layout.channels) * layout.container_bytes) return false;
    if (layout.coding == sample_coding::ieee_float) return layout.container_bytes == 4;
    // Only single bytes are stored offset by 128.
    if (layout.coding == sample_coding::unsigned_integer && layout.container_bytes != 1) return false;
    return layout.valid_bits != 0 && layout.valid_bits <= layout.container_bytes * 8;
}

frame_decoding::frame_decoding(const sample_layout& layout) {
    if (!is_decodable(layout))
        throw error::audio_file_error("frame_decoding() no decoder for " + std::to_string(layout.valid_bits) +
                                      " bit samples in " + std::to_string(layout.container_bytes) +
                                      " byte containers, " + std::to_string(layout.channels) + " channels and " +
                                      std::to_string(layout.bytes_per_frame) + " bytes a frame!");
    channels_ = layout.channels;
    stride_ = layout.bytes_per_frame;
    mask_ = valid_bits_mask(layout);
    const bool packed = stride_ == channels_ * layout.container_bytes;
    // Floats have no bits to clear.
    const bool full_width = layout.coding == sample_coding::ieee_float || layout.valid_bits == layout.container_bytes * 8;
    if (packed && full_width) packed_ = member_of(layout);
    else masked_ = layout.big_endian ? masked_of<true>(layout) : masked_of<false>(layout);
}

} // namespace audiofiles
