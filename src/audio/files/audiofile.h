#pragma once
// The common base of the audio file readers: a file read as frames of float samples, one
// buffer per channel, with the format, loop and markers found in its header.
#include <cstdint>

#include "base/files/file.h"
#include "base/tools/mark_pos_list.h"

namespace audiofiles {

// The kinds of audio file a reader reads (get_format_type).
enum format_type : int32_t {
    format_wav = 1,
    format_aiff = 2, // AIFF and AIFF-C
    format_ogg = 3,
};

struct audiofile_format {
    uint32_t channels = 0;
    uint32_t sample_rate = 0;      // frames per second
    uint32_t bits_per_sample = 0;  // valid bits: 8, 16, 20, 24 or 32 (16 for Ogg)
    uint32_t bytes_per_frame = 0;  // in the file's data
    uint32_t bytes_per_second = 0; // bytes per frame x sample rate
    float tempo = 0.0f;            // beats per minute, 0 when the file gives none
    uint64_t length = 0;           // frames
    uint64_t data_offset = 0;      // byte position of frame 0 in the file
    uint64_t current_frame = 0;    // next frame read delivers
};

// Mode 0 no loop, 1 forward, 2 forward and backward; end is exclusive.
struct audiofile_loop {
    int64_t start = 0;
    int64_t end = 1;
    int32_t mode = 0;
};

class audiofile {
public:
    enum loop_mode : int32_t { loop_off = 0, loop_forward = 1, loop_alternating = 2 };
    // A sample page holds at most nine channels, so no more can be played.
    static constexpr uint32_t max_channels = 9;
    // The highest rate a header may give: 768 kHz, the top of what converters record. Above it
    // no recording can be (a rate of billions makes every length round to no time at all).
    static constexpr uint32_t max_sample_rate = 768000;

    explicit audiofile(const files::file_ptr& the_file);
    audiofile(const audiofile&) = delete;
    audiofile& operator=(const audiofile&) = delete;
    virtual ~audiofile();

    virtual uint64_t get_length() const { return format_.length; }
    // Fills each channel buffer from its first element with up to frames samples and reports
    // how many frames came; a read at the end of the data throws error::data_not_avail.
    virtual void read(float* const* _buffer, uint64_t _frames_to_read, uint64_t& frames_read) = 0;
    // Sets the next frame read delivers; reads check it against the length.
    virtual void seek(uint64_t frame) { format_.current_frame = frame; }
    virtual int32_t get_format_type() const = 0;

    const audiofile_format& get_format() const noexcept { return format_; }
    const audiofile_loop& get_loop() const noexcept { return loop_; }
    const tools::mark_pos_list& get_markers() const noexcept { return markers_; }
    const files::file_ptr& get_file() const noexcept { return file_; }

protected:
    // Keeps the loop inside the sample once the length is known: a loop the file places
    // beyond the data would send playback past the last frame.
    void clip_loop_to_length() noexcept;

    audiofile_format format_;
    files::file_ptr file_;
    audiofile_loop loop_;
    tools::mark_pos_list markers_;
};

} // namespace audiofiles
