#include "audio/files/wave_file_writer.h"

#include <cerrno>
#include <cstring>

#include "base/err/exception.h"
#include "base/files/file_error.h"
#include "base/files/hdd_file.h"
#include "base/files/replacement_file.h"

namespace audiofiles {

namespace {

constexpr uint16_t format_ieee_float = 3;
constexpr uint32_t bytes_per_sample = 4;
// A RIFF file counts its size in 32 bits.
constexpr uint64_t max_data_bytes = 0xFFFFFFFFull - wave_file_writer::header_bytes;

void put16(uint8_t*& at, uint32_t value) noexcept {
    *at++ = uint8_t(value);
    *at++ = uint8_t(value >> 8);
}
void put32(uint8_t*& at, uint32_t value) noexcept {
    put16(at, value & 0xFFFF);
    put16(at, value >> 16);
}
void put_tag(uint8_t*& at, const char* tag) noexcept {
    std::memcpy(at, tag, 4);
    at += 4;
}

} // namespace

wave_file_writer::wave_file_writer(const std::string& target, uint32_t channels, uint32_t sample_rate,
                                   int stop_descriptor)
    : channels_(channels), sample_rate_(sample_rate), stop_descriptor_(stop_descriptor) {
    if (channels == 0 || channels > 64 || sample_rate == 0)
        throw err::runtime_error("wave_file_writer: " + std::to_string(channels) + " channels at " +
                                 std::to_string(sample_rate) + " Hz cannot be written: " + target);
    replacement_ = std::make_unique<files::replacement_file>(target, files::replacement_file::devices_streamed);
    if (!replacement_->is_open()) fail(errno);
    if (!replacement_->streams())
        file_ = std::make_unique<files::hdd_file>(files::filepath(replacement_->get_path()), files::File_Write_Access);
    write_header();
}

wave_file_writer::~wave_file_writer() = default;

bool wave_file_writer::streams() const noexcept { return replacement_->streams(); }

void wave_file_writer::fail(int system_error) const {
    throw err::runtime_error("cannot write the WAV file " + replacement_->get_target() + ": " +
                             files::replacement_file::reason(replacement_->get_target(), system_error));
}

void wave_file_writer::write_header() {
    const bool streamed = replacement_->streams();
    const uint64_t data_bytes = frames_ * channels_ * bytes_per_sample;
    uint8_t header[header_bytes];
    uint8_t* at = header;
    put_tag(at, "RIFF");
    put32(at, streamed ? unknown_size : uint32_t(header_bytes - 8 + data_bytes));
    put_tag(at, "WAVE");
    put_tag(at, "fmt ");
    put32(at, 18);
    put16(at, format_ieee_float);
    put16(at, channels_);
    put32(at, sample_rate_);
    put32(at, sample_rate_ * channels_ * bytes_per_sample);
    put16(at, channels_ * bytes_per_sample);
    put16(at, 8 * bytes_per_sample);
    // A format other than PCM has the extended form: no extension bytes follow.
    put16(at, 0);
    put_tag(at, "fact");
    put32(at, 4);
    put32(at, streamed ? unknown_size : uint32_t(frames_));
    put_tag(at, "data");
    put32(at, streamed ? unknown_size : uint32_t(data_bytes));
    put(0, header, header_bytes);
}

// Writes at an offset of the new file, or on to a streamed device (whose offsets follow each
// other); a failure names the target, not the hidden file.
void wave_file_writer::put(uint64_t offset, const void* bytes, uint64_t count) {
    if (replacement_->streams()) {
        if (!replacement_->write_stream(bytes, std::size_t(count), stop_descriptor_)) fail(errno);
        return;
    }
    try {
        file_->seek(int64_t(offset), files::seek_from_start);
        uint64_t written = 0;
        file_->write(bytes, count, written);
    } catch (const err::exception& e) {
        throw err::runtime_error("cannot write the WAV file " + replacement_->get_target() + ": " + files::error::reason_in(e.what()));
    }
}

void wave_file_writer::write(const float* const* channels, uint64_t frames) {
    if (frames == 0) return;
    if ((frames_ + frames) * channels_ * bytes_per_sample > max_data_bytes)
        throw err::runtime_error("wave_file_writer: more audio than a WAV file holds: " + replacement_->get_target());
    scratch_.resize(frames * channels_ * bytes_per_sample);
    uint8_t* at = scratch_.data();
    for (uint64_t i = 0; i < frames; ++i)
        for (uint32_t c = 0; c < channels_; ++c) {
            uint32_t bits;
            std::memcpy(&bits, &channels[c][i], 4);
            put32(at, bits);
        }
    put(header_bytes + frames_ * channels_ * bytes_per_sample, scratch_.data(), scratch_.size());
    frames_ += frames;
}

void wave_file_writer::finish() {
    if (!replacement_->streams()) write_header();
    file_.reset();
    if (!replacement_->replace_target()) fail(errno);
}

} // namespace audiofiles
