#pragma once
// The inner loops shared by the sample converters and the frame decoders: one pass per
// channel over interleaved frames, each sample read from exactly its own bytes. Offsets and
// strides are 64-bit, so a long run of wide frames cannot wrap.
#include <bit>
#include <cstdint>
#include <cstring>

namespace audiofiles::kernels {

inline constexpr float scale_31 = 0x1p-31f;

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

// Integer samples scaled as left-aligned signed 32-bit values, bits outside the mask cleared;
// unsigned samples are offset by half their range first. Output c receives channel c; a null
// output skips its channel.
template <unsigned Bytes, bool BigEndian, bool Unsigned>
inline void integer_frames(const uint8_t* source, uint64_t frames, uint64_t channels, uint64_t stride, uint32_t mask,
                           float* const* outputs) noexcept {
    for (uint64_t c = 0; c < channels; ++c) {
        float* out = outputs[c];
        if (!out) continue;
        const uint8_t* p = source + c * Bytes;
        for (uint64_t f = 0; f < frames; ++f, p += stride) {
            uint32_t v = left_aligned<Bytes, BigEndian>(p);
            if constexpr (Unsigned) v ^= 0x80000000u;
            // Exact for up to 24 significant bits; 32-bit values round once to float.
            out[f] = float(int32_t(v & mask)) * scale_31;
        }
    }
}

// Single-precision floats moved bit for bit: NaNs, infinities and denormals pass unchanged.
template <bool BigEndian>
inline void float_frames(const uint8_t* source, uint64_t frames, uint64_t channels, uint64_t stride,
                         float* const* outputs) noexcept {
    for (uint64_t c = 0; c < channels; ++c) {
        float* out = outputs[c];
        if (!out) continue;
        const uint8_t* p = source + c * 4;
        for (uint64_t f = 0; f < frames; ++f, p += stride) {
            uint32_t bits;
            std::memcpy(&bits, p, 4);
            if constexpr (BigEndian != (std::endian::native == std::endian::big)) bits = __builtin_bswap32(bits);
            std::memcpy(out + f, &bits, 4);
        }
    }
}

} // namespace audiofiles::kernels
