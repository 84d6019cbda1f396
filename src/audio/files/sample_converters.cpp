#include "audio/files/sample_converters.h"

#include <string>

#include "audio/files/audio_file_error.h"
#include "audio/files/sample_kernels.h"

namespace audiofiles {

namespace {

inline uint32_t valid_bits_mask(const sample_layout& layout) noexcept {
    const uint32_t dropped = 32 - layout.valid_bits;
    return dropped == 0 ? ~uint32_t(0) : ~uint32_t(0) << dropped;
}

template <unsigned Bytes, bool BigEndian, bool Unsigned>
void convert_integer(const uint8_t* source, uint64_t frames, const sample_layout& layout, float* const* channels) {
    kernels::integer_frames<Bytes, BigEndian, Unsigned>(source, frames, layout.channels, layout.bytes_per_frame,
                                                        valid_bits_mask(layout), channels);
}

template <bool BigEndian>
void convert_float(const uint8_t* source, uint64_t frames, const sample_layout& layout, float* const* channels) {
    kernels::float_frames<BigEndian>(source, frames, layout.channels, layout.bytes_per_frame, channels);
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
