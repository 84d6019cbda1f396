#include "audio/files/sample_converters.h"

#include <bit>
#include <cstring>
#include <string>

#include "audio/files/audio_file_error.h"

namespace audiofiles {

namespace {

constexpr float scale_31 = 4.656612873077393e-10f; // 2^-31

// The container's bytes as the top bytes of a 32-bit word.
template <unsigned Bytes, bool BigEndian>
inline uint32_t left_aligned(const uint8_t* p) noexcept {
    constexpr bool swap = BigEndian != (std::endian::native == std::endian::big);
    // Whole 2- and 4-byte words load as one (the compiler then vectorises the frame loop).
    if constexpr (Bytes == 2) {
        uint16_t w;
        std::memcpy(&w, p, 2);
        if constexpr (swap) w = __builtin_bswap16(w);
        return uint32_t(w) << 16;
    } else if constexpr (Bytes == 4) {
        uint32_t w;
        std::memcpy(&w, p, 4);
        if constexpr (swap) w = __builtin_bswap32(w);
        return w;
    } else {
        uint32_t v = 0;
        for (unsigned i = 0; i < Bytes; ++i) {
            const unsigned shift = BigEndian ? 24 - 8 * i : 32 - 8 * Bytes + 8 * i;
            v |= uint32_t(p[i]) << shift;
        }
        return v;
    }
}

inline uint32_t valid_bits_mask(const sample_layout& layout) noexcept {
    const uint32_t dropped = 32 - layout.valid_bits;
    return dropped == 0 ? ~uint32_t(0) : ~uint32_t(0) << dropped;
}

template <unsigned Bytes, bool BigEndian, bool Unsigned>
void convert_integer(const uint8_t* source, uint64_t frames, const sample_layout& layout, float* const* channels) {
    const uint32_t mask = valid_bits_mask(layout);
    const uint64_t stride = layout.bytes_per_frame;
    for (uint32_t c = 0; c < layout.channels; ++c) {
        float* out = channels[c];
        if (!out) continue;
        const uint8_t* p = source + uint64_t(c) * Bytes;
        for (uint64_t f = 0; f < frames; ++f, p += stride) {
            uint32_t v = left_aligned<Bytes, BigEndian>(p);
            if constexpr (Unsigned) v ^= 0x80000000u; // unsigned 8-bit: 128 is silence
            // Exact for up to 24 significant bits; 32-bit values round once to float.
            out[f] = float(int32_t(v & mask)) * scale_31;
        }
    }
}

template <bool BigEndian>
void convert_float(const uint8_t* source, uint64_t frames, const sample_layout& layout, float* const* channels) {
    const uint64_t stride = layout.bytes_per_frame;
    for (uint32_t c = 0; c < layout.channels; ++c) {
        float* out = channels[c];
        if (!out) continue;
        const uint8_t* p = source + uint64_t(c) * 4;
        for (uint64_t f = 0; f < frames; ++f, p += stride) {
            uint32_t bits;
            std::memcpy(&bits, p, 4);
            if constexpr (BigEndian != (std::endian::native == std::endian::big)) bits = __builtin_bswap32(bits);
            std::memcpy(out + f, &bits, 4);
        }
    }
}

template <bool BigEndian>
sample_converter integer_converter(const sample_layout& layout) noexcept {
    const bool is_unsigned = layout.coding == sample_coding::unsigned_integer;
    switch (layout.container_bytes) {
    case 1:
        return is_unsigned ? convert_integer<1, BigEndian, true> : convert_integer<1, BigEndian, false>;
    case 2:
        return convert_integer<2, BigEndian, false>;
    case 3:
        return convert_integer<3, BigEndian, false>;
    default:
        return convert_integer<4, BigEndian, false>;
    }
}

} // namespace

bool is_convertible(const sample_layout& layout) noexcept {
    if (layout.channels == 0 || layout.container_bytes == 0 || layout.container_bytes > 4) return false;
    if (uint64_t(layout.bytes_per_frame) < uint64_t(layout.channels) * layout.container_bytes) return false;
    if (layout.coding == sample_coding::ieee_float) return layout.container_bytes == 4;
    // Only single bytes are stored offset by 128.
    if (layout.coding == sample_coding::unsigned_integer && layout.container_bytes != 1) return false;
    return layout.valid_bits != 0 && layout.valid_bits <= layout.container_bytes * 8;
}

sample_converter choose_converter(const sample_layout& layout) {
    if (!is_convertible(layout))
        throw error::audio_file_error("choose_converter() no converter for " + std::to_string(layout.valid_bits) +
                                      " bit samples in " + std::to_string(layout.container_bytes) +
                                      " byte containers, " + std::to_string(layout.channels) + " channels and " +
                                      std::to_string(layout.bytes_per_frame) + " bytes a frame!");
    if (layout.coding == sample_coding::ieee_float)
        return layout.big_endian ? convert_float<true> : convert_float<false>;
    return layout.big_endian ? integer_converter<true>(layout) : integer_converter<false>(layout);
}

} // namespace audiofiles
