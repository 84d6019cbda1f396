#pragma once
// The WAV writer: 32-bit IEEE float frames, interleaved from one buffer per channel, into a
// new hidden file beside the target that takes the target's place only when finished, so a
// failed or abandoned write never leaves half a file where a good one was.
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

    // Starts the file; throws err::runtime_error naming the target when it cannot be made.
    wave_file_writer(const std::string& target, uint32_t channels, uint32_t sample_rate);
    wave_file_writer(const wave_file_writer&) = delete;
    wave_file_writer& operator=(const wave_file_writer&) = delete;
    // Without finish the target stays as it was.
    ~wave_file_writer();

    // Appends frames from one buffer per channel.
    void write(const float* const* channels, uint64_t frames);
    // Completes the header and puts the file in the target's place.
    void finish();

    uint64_t get_frames() const noexcept { return frames_; }

private:
    void write_header();
    void put(uint64_t offset, const void* bytes, uint64_t count);

    std::unique_ptr<files::replacement_file> replacement_;
    std::unique_ptr<files::hdd_file> file_;
    uint32_t channels_;
    uint32_t sample_rate_;
    uint64_t frames_ = 0;
    std::vector<uint8_t> scratch_;
};

} // namespace audiofiles
