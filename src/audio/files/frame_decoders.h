#pragma once
// Stateless decoders from interleaved sample frames to one float buffer per channel, one per
// stored sample format, and the choice a WAV or AIFF reader makes among them for its file.
//
// The family's members read packed frames (no gaps, no container wider than the sample).
// Integer samples are divided by 2^(bits - 1) of their width: no offset, clipping or dither
// (the unsigned bytes of 8-bit WAV files are offset by 128 first); floats move bit for bit.
// 20-bit samples stored in three bytes decode as 24-bit ones. For every channel whose
// destination is not null a member writes `frames` floats and reads exactly that channel's
// bytes of each frame, nothing past the last sample of the last frame.
#include <cstdint>

namespace audiofiles {

using frame_decoder = void (*)(const uint8_t* source, float* const* destinations, uint64_t channels,
                               uint64_t frames);

void decode_int8(const uint8_t* source, float* const* destinations, uint64_t channels, uint64_t frames) noexcept;
void decode_uint8(const uint8_t* source, float* const* destinations, uint64_t channels, uint64_t frames) noexcept;
void decode_int16_be(const uint8_t* source, float* const* destinations, uint64_t channels, uint64_t frames) noexcept;
void decode_int16_le(const uint8_t* source, float* const* destinations, uint64_t channels, uint64_t frames) noexcept;
void decode_int24_be(const uint8_t* source, float* const* destinations, uint64_t channels, uint64_t frames) noexcept;
void decode_int24_le(const uint8_t* source, float* const* destinations, uint64_t channels, uint64_t frames) noexcept;
void decode_int32_be(const uint8_t* source, float* const* destinations, uint64_t channels, uint64_t frames) noexcept;
void decode_int32_le(const uint8_t* source, float* const* destinations, uint64_t channels, uint64_t frames) noexcept;
void decode_float32_be(const uint8_t* source, float* const* destinations, uint64_t channels,
                       uint64_t frames) noexcept;
void decode_float32_le(const uint8_t* source, float* const* destinations, uint64_t channels,
                       uint64_t frames) noexcept;

// ---- the readers' choice ---------------------------------------------------------------------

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

// True when a layout can be decoded: 1 to 4 byte containers that hold the valid bits, frames
// that hold every channel's container, floats only as 4-byte containers, unsigned samples only
// as single bytes.
bool is_decodable(const sample_layout& layout) noexcept;

// Decodes the frames of one layout. A packed layout of full-width samples (what files hold)
// goes through the family's member for its format; a WAV file's wider containers (24 bits in
// 4 bytes), valid bits below the container (whose lower bits are cleared) and frames with bytes
// after their samples go through the masked form of the same inner loops.
class frame_decoding {
public:
    // Decodes nothing until a layout is chosen.
    frame_decoding() = default;
    // Throws audiofiles::error::audio_file_error for a layout that cannot be decoded.
    explicit frame_decoding(const sample_layout& layout);

    void operator()(const uint8_t* source, float* const* destinations, uint64_t frames) const noexcept {
        if (packed_ != nullptr) packed_(source, destinations, channels_, frames);
        else if (masked_ != nullptr) masked_(source, destinations, channels_, frames, stride_, mask_);
    }
    // The family's member this layout decodes through; null for a masked one.
    frame_decoder get_member() const noexcept { return packed_; }

    using masked_decoder = void (*)(const uint8_t* source, float* const* destinations, uint64_t channels,
                                    uint64_t frames, uint64_t stride, uint32_t mask);

private:
    frame_decoder packed_ = nullptr;
    masked_decoder masked_ = nullptr;
    uint64_t channels_ = 0;
    uint64_t stride_ = 0;
    uint32_t mask_ = 0;
};

} // namespace audiofiles
