#pragma once
// The Ogg Vorbis reader: decodes through libvorbisfile, reading the file object through
// callbacks, and takes the loop, the markers and the tempo from the Vorbis comments.
#include <cstdint>
#include <memory>

#include "audio/files/audiofile.h"
#include "base/memory/quick_allocator.h"

namespace audiofiles {

class ogg : public audiofile {
public:
    // Opens the decoder and reads the comments; a file that is no Ogg Vorbis stream throws
    // error::audio_file_error "ogg file not a vorbis file".
    explicit ogg(const files::file_ptr& the_file);
    ~ogg() override;

    // Fewer frames at the end of the stream, none after it (no error). A broken link in the
    // stream throws error::audio_file_error; other decoder errors end the read quietly.
    void read(float* const* _buffer, uint64_t _frames_to_read, uint64_t& frames_read) override;
    // A frame at or past the length is kept, and reads from it deliver nothing; a seek the
    // decoder cannot do throws error::audio_file_error.
    void seek(uint64_t frame) override;
    int32_t get_format_type() const override { return format_ogg; }

    CORVATH_POOLED_CLASS(ogg)

private:
    struct decoder;

    void read_comments();

    std::unique_ptr<decoder> decoder_;
};

} // namespace audiofiles
