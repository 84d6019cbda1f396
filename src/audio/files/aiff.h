#pragma once
// The AIFF and AIFF-C reader: big-endian PCM of 8 to 32 bits and, in AIFF-C, 32-bit IEEE
// float ("fl32"), with the markers of a "MARK" chunk and the sustain loop of an "INST" chunk.
// Sample data is decoded straight out of the cached 4096-byte pages of the file.
#include <cstdint>
#include <vector>

#include "audio/files/audiofile.h"
#include "audio/files/frame_decoders.h"
#include "base/files/cached_file_reader.h"
#include "base/memory/quick_allocator.h"

namespace audiofiles {

class aiff : public audiofile {
public:
    // The compression types read: big-endian integer PCM, and big-endian IEEE float.
    static constexpr uint32_t compression_none = 0;
    static constexpr uint32_t compression_float = 0x666C3332; // "fl32"

    // Reads the header; every problem with it throws an error::audio_file_error.
    explicit aiff(const files::file_ptr& the_file);
    ~aiff() override;

    void read(float* const* _buffer, uint64_t _frames_to_read, uint64_t& frames_read) override;
    int32_t get_format_type() const override { return format_aiff; }

    uint32_t get_compression_type() const noexcept { return compression_type_; }
    const sample_layout& get_layout() const noexcept { return layout_; }

    CORVATH_POOLED_CLASS(aiff)

private:
    struct header_fields;

    void read_header();
    void walk_chunks(header_fields& fields, uint64_t limit);
    // Up to count payload bytes at position; how many came.
    uint64_t read_bytes(uint64_t position, uint8_t* destination, uint64_t count);
    void take_common(header_fields& fields, const uint8_t* bytes, uint64_t size);
    void take_markers(uint64_t payload, uint64_t size, uint64_t available);
    void take_instrument_loop(const header_fields& fields);
    void take_marker_loop();
    void take_compression(header_fields& fields);

    uint32_t compression_type_ = compression_none;
    files::cached_file_reader_ptr reader_;
    sample_layout layout_;
    frame_decoding decode_;
    // One frame that straddles two pages is gathered here.
    std::vector<uint8_t> scratch_;
};

// The value of an 80-bit IEEE 754 extended float (big-endian) truncated to an unsigned
// 32-bit integer: a sample rate. Values below 1 give 0; a negative value, infinity, NaN or
// a value of 2^32 or more throws error::audio_file_error.
uint32_t read_extended_rate(const uint8_t* bytes);

} // namespace audiofiles
