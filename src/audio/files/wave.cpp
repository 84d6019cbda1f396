#include "audio/files/wave.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "audio/files/audio_file_error.h"
#include "audio/files/paged_read.h"
#include "base/chunks/byte_order.h"
#include "base/chunks/chunk.h"
#include "base/chunks/chunk_file_iterator.h"
#include "base/err/assert.h"
#include "base/err/exception.h"

namespace audiofiles {

namespace {

constexpr uint64_t riff_header_size = 12;
// The fields read from a "fmt " payload: the plain form, and the extensible form up to the
// first two bytes of the sub-format identifier.
constexpr uint64_t format_size = 16;
constexpr uint64_t extensible_format_size = 26;
// A "smpl" payload up to its loop count, and up to the last frame of its first loop.
constexpr uint64_t sampler_size = 32;
constexpr uint64_t sampler_loop_size = 52;
constexpr uint64_t largest_payload_read = 52;

constexpr uint32_t tag_riff = chunks::make_tag("RIFF");
constexpr uint32_t tag_wave = chunks::make_tag("WAVE");
constexpr uint32_t tag_format = chunks::make_tag("fmt ");
constexpr uint32_t tag_data = chunks::make_tag("data");
constexpr uint32_t tag_sampler = chunks::make_tag("smpl");

uint16_t read_le16(const uint8_t* p) noexcept { return uint16_t(p[0] | p[1] << 8); }

void log_line(const std::string& text) noexcept {
    err::log(text, err::runtime_error_log_level, err::runtime_error_log_targets);
}

} // namespace

struct wave::header_fields {
    bool have_format = false;
    bool have_data = false;
    uint32_t channels = 0;
    uint32_t sample_rate = 0;
    uint32_t block_align = 0;
    uint32_t bits = 0;
    uint64_t data_offset = 0;
    uint64_t data_size = 0;
};

wave::wave(const files::file_ptr& the_file) : audiofile(the_file) {
    CORVATH_ASSERT(the_file != nullptr);
    reader_ = new files::page_cached_file_reader(the_file);
    read_header();
}

wave::~wave() = default;

void wave::read(float* const* _buffer, uint64_t _frames_to_read, uint64_t& frames_read) {
    CORVATH_ASSERT(_buffer != 0);
    CORVATH_ASSERT(_frames_to_read != 0);
    frames_read = 0;
    cached_pages pages(*reader_);
    frames_read = read_paged_frames(pages, format_, layout_, decode_, _buffer, _frames_to_read, scratch());
}

void wave::read_header() {
    uint8_t riff[riff_header_size];
    uint64_t got = 0;
    if (reader_->size() >= riff_header_size) {
        reader_->seek(0, files::seek_from_start);
        reader_->read(riff, riff_header_size, got);
    }
    if (got != riff_header_size || chunks::load_tag(riff) != tag_riff || chunks::load_tag(riff + 8) != tag_wave)
        throw error::audio_file_error("cannot read header because this is no valid WAVE file!");

    header_fields fields;
    walk_chunks(fields);

    if (!fields.have_format) throw error::audio_file_error("wave::read_header() no format chunk found!");
    if (!fields.have_data) throw error::audio_file_error("wave::read_header() no data chunk found!");
    const uint32_t bits = fields.bits;
    if (bits != 8 && bits != 16 && bits != 20 && bits != 24 && bits != 32)
        throw error::audio_file_error("WAV supports only 8/16/20/24/32 bit!");
    if (fields.channels == 0) throw error::audio_file_error("wave::read_header() the format chunk gives no channels!");
    if (fields.channels > max_channels)
        throw error::audio_file_error("wave::read_header() " + std::to_string(fields.channels) +
                                      " channels, but at most " + std::to_string(max_channels) +
                                      " are supported!");
    // A rate of 0 would divide by zero wherever playback positions are turned into time.
    if (fields.sample_rate == 0)
        throw error::audio_file_error("wave::read_header() the format chunk gives a sample rate of 0!");
    if (fields.sample_rate > max_sample_rate)
        throw error::audio_file_error("wave::read_header() the format chunk gives a sample rate of " +
                                      std::to_string(fields.sample_rate) + " Hz, but at most " +
                                      std::to_string(max_sample_rate) + " Hz are supported!");
    // Every frame takes at least one byte: a block align of 0 is no format at all.
    if (fields.block_align == 0)
        throw error::audio_file_error("wave::read_header() the format chunk gives a block align of 0!");

    set_layout(fields);
    format_.channels = fields.channels;
    format_.sample_rate = fields.sample_rate;
    format_.bits_per_sample = bits;
    format_.bytes_per_frame = layout_.bytes_per_frame;
    format_.bytes_per_second = fields.sample_rate * layout_.bytes_per_frame;
    format_.tempo = 0.0f;
    format_.data_offset = fields.data_offset;
    format_.length = fields.data_size / layout_.bytes_per_frame;
    format_.current_frame = 0;
    clip_loop_to_length();
}

void wave::walk_chunks(header_fields& fields) {
    // A file of the RIFF header alone has no chunk to walk (and no position 12 to seek to).
    if (reader_->size() <= riff_header_size) return;
    reader_->seek(int64_t(riff_header_size), files::seek_from_start);
    uint8_t payload[largest_payload_read];
    for (chunks::riff_chunk_file_iterator it(reader_, reader_->size()); it.valid(); it.advance()) {
        const uint64_t size = it.get_size();
        const uint64_t available = it.get_end() - it.get_payload_position();
        const uint32_t tag = it.get_tag();
        if (tag == tag_format) {
            const uint64_t got = read_payload(it.get_payload_position(), available, payload, std::min(size, largest_payload_read));
            take_format(fields, payload, got);
        } else if (tag == tag_data) {
            fields.have_data = true;
            fields.data_offset = it.get_payload_position();
            fields.data_size = std::min(size, available);
            // Recorders that were cut short leave sizes past the end: play what is there.
            missing_data_bytes_ = size > available ? size - available : 0;
            if (size > available)
                log_line("wave::read_header() the data chunk claims " + std::to_string(size) + " bytes, only " +
                         std::to_string(available) + " are in the file; the rest is left out");
        } else if (tag == tag_sampler) {
            const uint64_t got = read_payload(it.get_payload_position(), available, payload, std::min(size, largest_payload_read));
            take_sampler(payload, got);
        }
        // Cue points, lists and instrument data are not used.
    }
}

uint64_t wave::read_payload(uint64_t payload, uint64_t available, uint8_t* destination, uint64_t count) {
    count = std::min(count, available);
    if (count == 0) return 0;
    reader_->seek(int64_t(payload), files::seek_from_start);
    uint64_t got = 0;
    reader_->read(destination, count, got);
    return got;
}

void wave::take_format(header_fields& fields, const uint8_t* bytes, uint64_t size) {
    if (size < format_size)
        throw error::audio_file_error("wave::read_header() the format chunk is too short: " + std::to_string(size) +
                                      " bytes!");
    const uint16_t tag = read_le16(bytes);
    const bool extensible = tag == WAVE_FORMAT_EXTENSIBLE;
    if (extensible && size < extensible_format_size)
        throw error::audio_file_error("wave::read_header() the extensible format chunk is too short: " +
                                      std::to_string(size) + " bytes!");
    const uint16_t effective = extensible ? read_le16(bytes + 24) : tag;
    if (effective != WAVE_FORMAT_PCM && effective != WAVE_FORMAT_IEEE_FLOAT)
        throw error::error_wrong_wave_format(
            "other Wav formats than WAVE_FORMAT_PCM or WAVE_FORMAT_IEEE_FLOAT are not supported! format tag id: " +
            std::to_string(effective));
    format_tag_ = effective;
    fields.have_format = true;
    fields.channels = read_le16(bytes + 2);
    fields.sample_rate = chunks::read_le32(bytes + 4);
    fields.block_align = read_le16(bytes + 12);
    fields.bits = extensible ? read_le16(bytes + 18) : read_le16(bytes + 14);
}

void wave::take_sampler(const uint8_t* bytes, uint64_t size) {
    // A damaged loop costs the loop, not the sample.
    if (size < sampler_size) {
        log_line("wave::read_header() the sampler chunk is too short for its loop count: " + std::to_string(size) +
                 " bytes; no loop taken");
        return;
    }
    if (chunks::read_le32(bytes + 28) == 0) return;
    if (size < sampler_loop_size) {
        log_line("wave::read_header() the sampler chunk is too short for its first loop: " + std::to_string(size) +
                 " bytes; no loop taken");
        return;
    }
    const uint32_t type = chunks::read_le32(bytes + 40);
    const uint32_t start = chunks::read_le32(bytes + 44);
    const uint32_t end = chunks::read_le32(bytes + 48) + 1u; // the file gives the last frame
    if (start < end) {
        loop_.start = start;
        loop_.end = end;
    } else {
        loop_.start = 0;
        loop_.end = end == 0 ? 1 : end;
    }
    loop_.mode = type == 1 ? loop_alternating : loop_forward;
}

void wave::set_layout(const header_fields& fields) {
    const uint32_t packed = (fields.bits + 7) / 8;
    const uint32_t frame = std::max(fields.channels * packed, fields.block_align);
    layout_.channels = fields.channels;
    layout_.bytes_per_frame = frame;
    // Samples are read at the width the block align gives each (24-in-32, 20-in-24); a block
    // align that does not share out into containers of up to 4 bytes keeps them packed at the
    // start of the frame.
    const uint32_t container = frame / fields.channels;
    layout_.container_bytes = frame % fields.channels == 0 && container <= 4 ? container : packed;
    layout_.valid_bits = fields.bits;
    layout_.big_endian = false;
    if (layout_.container_bytes == 1)
        layout_.coding = sample_coding::unsigned_integer;
    else if (format_tag_ == WAVE_FORMAT_IEEE_FLOAT && fields.bits == 32)
        layout_.coding = sample_coding::ieee_float;
    else
        layout_.coding = sample_coding::signed_integer;
    decode_ = frame_decoding(layout_);
    if (frame > sizeof(small_scratch_)) big_scratch_.reset(new uint8_t[frame]);
}

} // namespace audiofiles
