#pragma once
// The WAV reader: integer PCM (8 to 32 bit, 20 and 24 bit also in wider containers) and 32-bit
// IEEE float, plain or in the extensible form, with the first loop of a "smpl" chunk. Sample
// data is decoded straight out of the cached 4096-byte pages of the file.
#include <cstdint>
#include <memory>

#include "audio/files/audiofile.h"
#include "audio/files/frame_decoders.h"
#include "base/files/cached_file_reader.h"
#include "base/memory/quick_allocator.h"

namespace audiofiles {

class wave : public audiofile {
public:
    enum : uint16_t {
        WAVE_FORMAT_PCM = 1,
        WAVE_FORMAT_IEEE_FLOAT = 3,
        WAVE_FORMAT_EXTENSIBLE = 0xFFFE,
    };

    // Reads the header; every problem with it throws an error::audio_file_error.
    explicit wave(const files::file_ptr& the_file);
    ~wave() override;

    void read(float* const* _buffer, uint64_t _frames_to_read, uint64_t& frames_read) override;
    int32_t get_format_type() const override { return format_wav; }

    // PCM or IEEE float (the sub-format of an extensible file).
    uint16_t get_format_tag() const noexcept { return format_tag_; }
    const sample_layout& get_layout() const noexcept { return layout_; }
    // The bytes the data chunk claims past the file's end (a recording cut short): they are
    // not played. 0 for a whole file.
    uint64_t get_missing_data_bytes() const noexcept { return missing_data_bytes_; }

    CORVATH_POOLED_CLASS(wave)

private:
    struct header_fields;

    void read_header();
    void walk_chunks(header_fields& fields);
    // Up to count payload bytes of the chunk at payload; how many came.
    uint64_t read_payload(uint64_t payload, uint64_t available, uint8_t* destination, uint64_t count);
    void take_format(header_fields& fields, const uint8_t* bytes, uint64_t size);
    void take_sampler(const uint8_t* bytes, uint64_t size);
    void set_layout(const header_fields& fields);
    uint8_t* scratch() noexcept { return big_scratch_ ? big_scratch_.get() : small_scratch_; }

    uint16_t format_tag_ = 0;
    uint64_t missing_data_bytes_ = 0;
    files::cached_file_reader_ptr reader_;
    sample_layout layout_;
    frame_decoding decode_;
    // One frame that straddles two pages is gathered here.
    uint8_t small_scratch_[64] = {};
    std::unique_ptr<uint8_t[]> big_scratch_;
};

} // namespace audiofiles
