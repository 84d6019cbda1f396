#pragma once
// The Ogg Vorbis encoder: an audio data destination that encodes float frames into a stream
// written to a file object, with the loop as Vorbis comments. ogg_file_writer puts such a
// stream into a file of its own on disk, in place only once it is whole.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/tools/audio_data_destination.h"
#include "audio/files/audiofile.h"
#include "base/files/file.h"
#include "base/files/filepath.h"
#include "base/files/replacement_file.h"

namespace audiofiles {

// Vorbis comments written after the loop's: key, value.
using ogg_comments = std::vector<std::pair<std::string, std::string>>;

struct ogg_encoder_data;

class ogg_encoder : public Audio::CAudioDataDestination {
public:
    // The variable-bit-rate quality a package writer uses unless told otherwise (-0.1 to 1.0).
    static constexpr float default_quality = 0.6f;

    // Writes the stream headers at once. Settings the encoder refuses throw
    // error::audio_file_error "ogg_encoder init failed!"; a failed write throws too.
    ogg_encoder(const files::file_ptr& file, uint32_t sample_rate, uint32_t channels, const audiofile_loop& loop,
                float quality = default_quality, const ogg_comments& comments = {});
    // Ends the stream when finish was not called; an error then is logged, not thrown.
    ~ogg_encoder() override;

    uint32_t get_channels() const override { return channels_; }
    // Encodes the frames in order (the offset is not used): channels beyond channel_count,
    // and null ones, are silent. No frames ends the stream, as finish does. Every write to
    // the file is checked: a short or failed one throws, and the stream is not ended after it.
    // Frames given after the end are not taken.
    void write(const float* const* channels, uint32_t channel_count, uint64_t destination_offset, uint64_t frames,
               uint64_t& frames_written) override;
    // Ends the stream and writes its last pages.
    void finish();

    bool is_finished() const noexcept { return end_of_stream_; }

private:
    void encode_blocks();
    void write_bytes(const void* bytes, long count);

    std::unique_ptr<ogg_encoder_data> data_;
    files::file_ptr file_;
    uint32_t channels_;
    audiofile_loop loop_;
    bool end_of_stream_ = false;
    bool failed_ = false;
};

// Encodes into a new hidden file beside the target, which takes the target's name only when
// the stream is whole; until then an existing file of that name stays as it was, and a writer
// destroyed before commit removes its temporary file.
class ogg_file_writer {
public:
    // folder must exist; name is the file's name in it.
    ogg_file_writer(const files::filepath& folder, const std::string& name, uint32_t sample_rate, uint32_t channels,
                    const audiofile_loop& loop, float quality = ogg_encoder::default_quality,
                    const ogg_comments& comments = {});
    ogg_file_writer(const ogg_file_writer&) = delete;
    ogg_file_writer& operator=(const ogg_file_writer&) = delete;
    ~ogg_file_writer();

    ogg_encoder& get_encoder() noexcept { return *encoder_; }
    // Ends the stream, waits until it is on the disk and renames it to the target; the path
    // of the finished file.
    files::filepath commit();

private:
    files::replacement_file output_;
    files::file_ptr file_;
    std::unique_ptr<ogg_encoder> encoder_;
    bool committed_ = false;
};

} // namespace audiofiles
