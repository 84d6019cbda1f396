#include "audio/files/sample_kernels.h"

#include <bit>
#include <cstring>

namespace audiofiles::kernels {

namespace {

constexpr float scale_31 = 0x1p-31f;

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

} // namespace

template <unsigned Bytes, bool BigEndian, bool Unsigned>
void integer_frames(const uint8_t* source, uint64_t frames, uint64_t channels, uint64_t stride, uint32_t mask,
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

template <bool BigEndian>
void float_frames(const uint8_t* source, uint64_t frames, uint64_t channels, uint64_t stride,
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

// Every width and byte order the decoders choose from.
template void integer_frames<1, false, false>(const uint8_t*, uint64_t, uint64_t, uint64_t, uint32_t, float* const*) noexcept;
template void integer_frames<1, false, true>(const uint8_t*, uint64_t, uint64_t, uint64_t, uint32_t, float* const*) noexcept;
template void integer_frames<1, true, false>(const uint8_t*, uint64_t, uint64_t, uint64_t, uint32_t, float* const*) noexcept;
template void integer_frames<1, true, true>(const uint8_t*, uint64_t, uint64_t, uint64_t, uint32_t, float* const*) noexcept;
template void integer_frames<2, false, false>(const uint8_t*, uint64_t, uint64_t, uint64_t, uint32_t, float* const*) noexcept;
template void integer_frames<2, true, false>(const uint8_t*, uint64_t, uint64_t, uint64_t, uint32_t, float* const*) noexcept;
template void integer_frames<3, false, false>(const uint8_t*, uint64_t, uint64_t, uint64_t, uint32_t, float* const*) noexcept;
template void integer_frames<3, true, false>(const uint8_t*, uint64_t, uint64_t, uint64_t, uint32_t, float* const*) noexcept;
template void integer_frames<4, false, false>(const uint8_t*, uint64_t, uint64_t, uint64_t, uint32_t, float* const*) noexcept;
template void integer_frames<4, true, false>(const uint8_t*, uint64_t, uint64_t, uint64_t, uint32_t, float* const*) noexcept;
template void float_frames<false>(const uint8_t*, uint64_t, uint64_t, uint64_t, float* const*) noexcept;
template void float_frames<true>(const uint8_t*, uint64_t, uint64_t, uint64_t, float* const*) noexcept;

} // namespace audiofiles::kernels
