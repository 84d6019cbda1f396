#pragma once
// Turning interleaved sample bytes of a WAV or AIFF file into one float buffer per channel.
// Every integer sample is read at its container size and scaled as a left-aligned signed
// 32-bit value, so 8, 16, 20-in-24, 24 and 24-in-32 bit samples all land on the same scale;
// bits below the valid bits are masked off.
#include <cstdint>

#include "audio/files/frame_decoders.h"

namespace audiofiles {

// Converts frames of interleaved bytes; output k receives channel k, a null output skips it.
using sample_converter = void (*)(const uint8_t* source, uint64_t frames, const sample_layout& layout,
                                  float* const* channels);

// True when a converter reads this layout: 1 to 4 byte containers that hold the valid bits,
// frames that hold every channel's container, floats only as 4-byte containers.
bool is_convertible(const sample_layout& layout) noexcept;

// The converter for a layout; throws audiofiles::error::audio_file_error when there is none.
sample_converter choose_converter(const sample_layout& layout);

} // namespace audiofiles
