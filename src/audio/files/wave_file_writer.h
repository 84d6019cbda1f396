#pragma once
// The WAV writer: 32-bit IEEE float frames, interleaved from one buffer per channel, into a
// new hidden file beside the target that takes the target's place only when finished, so a
// failed or abandoned write never leaves half a file where a good one was. A device, pipe or
// socket target is opened at once and written as the frames come; its header cannot be
// rewritten at the end, so its sizes say "unknown" (0xFFFFFFFF), as a streamed WAV's do.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace files {
class hdd_file;
class replacement_file;
} // namespace files

namespace audiofiles {

class wave_file_writer {
public:
    // The header's fields: "fmt " of 18 bytes (format 3 with its extension size, 0), "fact"
    // (the frames, which every format but PCM carries), then "data".
    static constexpr uint32_t header_bytes = 12 + 8 + 18 + 8 + 4 + 8;

    // The sizes of a streamed header.
    static constexpr uint32_t unknown_size = 0xFFFFFFFF;

    // Starts the file; throws err::runtime_error naming the target when it cannot be made (a
    // pipe that nobody reads included). While a streamed target takes no bytes, a write waits
    // until stop_descriptor (when not -1) becomes readable, and then throws.
    wave_file_writer(const std::string& target, uint32_t channels, uint32_t sample_rate, int stop_descriptor = -1);
    wave_file_writer(const wave_file_writer&) = delete;
    wave_file_writer& operator=(const wave_file_writer&) = delete;
    // Without finish the target stays as it was.
    ~wave_file_writer();

    // Appends frames from one buffer per channel.
    void write(const float* const* channels, uint64_t frames);
    // Completes the header and puts the file in the target's place.
    void finish();

    uint64_t get_frames() const noexcept { return frames_; }
    // The target is a device, pipe or socket, written as the frames come.
    bool streams() const noexcept;

private:
    void write_header();
    void put(uint64_t offset, const void* bytes, uint64_t count);
    [[noreturn]] void fail(int system_error) const;

    std::unique_ptr<files::replacement_file> replacement_;
    std::unique_ptr<files::hdd_file> file_;
    uint32_t channels_;
    uint32_t sample_rate_;
    int stop_descriptor_;
    uint64_t frames_ = 0;
    std::vector<uint8_t> scratch_;
};

} // namespace audiofiles
