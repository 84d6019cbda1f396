#pragma once
// Turning interleaved sample bytes of a WAV or AIFF file into one float buffer per channel.
// Every integer sample is read at its container size and scaled as a left-aligned signed
// 32-bit value, so 8, 16, 20-in-24, 24 and 24-in-32 bit samples all land on the same scale;
// bits below the valid bits are masked off.
#include <cstdint>

namespace audiofiles {

enum class sample_coding : int32_t {
    unsigned_integer = 0, // 8-bit WAV: offset by 128
    signed_integer = 1,
    ieee_float = 2,
};

// How the samples of one frame lie in a file.
struct sample_layout {
    uint32_t channels = 0;
    uint32_t bytes_per_frame = 0; // from one frame to the next; may exceed the samples it holds
    uint32_t container_bytes = 0; // bytes of one sample, 1 to 4
    uint32_t valid_bits = 0;      // significant bits, left-aligned in the container
    bool big_endian = false;
    sample_coding coding = sample_coding::signed_integer;
};

// Converts frames of interleaved bytes; output k receives channel k, a null output skips it.
using sample_converter = void (*)(const uint8_t* source, uint64_t frames, const sample_layout& layout,
                                  float* const* channels);

// True when a converter reads this layout: 1 to 4 byte containers that hold the valid bits,
// frames that hold every channel's container, floats only as 4-byte containers.
bool is_convertible(const sample_layout& layout) noexcept;

// The converter for a layout; throws audiofiles::error::audio_file_error when there is none.
sample_converter choose_converter(const sample_layout& layout);

} // namespace audiofiles
