#include "audio/files/aiff.h"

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

constexpr uint64_t form_header_size = 12;
// A FORM too short to hold one chunk with a payload is not walked.
constexpr uint64_t smallest_walked_form = 21;
// "COMM": channels, frames, sample size and the 80-bit rate; AIFF-C adds the compression type.
constexpr uint64_t common_size = 18;
constexpr uint64_t common_compressed_size = 22;
// "INST" up to the release loop; only the sustain loop at bytes 8 to 13 is used.
constexpr uint64_t instrument_size = 20;
// The largest "MARK" payload that can be meaningful: the count and 32767 markers with the
// longest names and their pads.
constexpr uint64_t largest_marker_payload = 2 + 32767 * (6 + 1 + 255 + 1);

constexpr uint32_t tag_form = chunks::make_tag("FORM");
constexpr uint32_t tag_aiff = chunks::make_tag("AIFF");
constexpr uint32_t tag_aifc = chunks::make_tag("AIFC");
constexpr uint32_t tag_common = chunks::make_tag("COMM");
constexpr uint32_t tag_sound = chunks::make_tag("SSND");
constexpr uint32_t tag_markers = chunks::make_tag("MARK");
constexpr uint32_t tag_instrument = chunks::make_tag("INST");

// The compression types as the big-endian numbers the file stores.
constexpr uint32_t compression_float_upper = 0x464C3332; // "FL32"
constexpr uint32_t compression_none_tag = 0x4E4F4E45;    // "NONE"

// AIFF chunk headers: a big-endian size, and a pad byte after odd payloads.
struct aiff_chunk_header {
    static constexpr uint64_t header_size = 8;
    static constexpr bool pads_odd_payloads = true;

    uint8_t bytes[header_size] = {};

    uint32_t get_tag() const noexcept { return chunks::load_tag(bytes); }
    uint64_t get_size() const noexcept { return chunks::read_be32(bytes + 4); }
};

int16_t read_be16s(const uint8_t* p) noexcept { return int16_t(uint16_t(p[0] << 8 | p[1])); }

void log_line(const std::string& text) noexcept {
    err::log(text, err::runtime_error_log_level, err::runtime_error_log_targets);
}

// {s, e} when s < e, else {0, e}, with an end of at least 1.
void set_loop_bounds(audiofile_loop& loop, uint32_t s, uint32_t e) noexcept {
    if (s < e) {
        loop.start = s;
        loop.end = e;
    } else {
        loop.start = 0;
        loop.end = e == 0 ? 1 : e;
    }
}

} // namespace

struct aiff::header_fields {
    bool have_common = false;
    bool have_sound = false;
    bool have_instrument = false;
    bool is_aifc = false;
    uint64_t common_bytes = 0;
    uint8_t common[common_compressed_size] = {};
    uint8_t instrument[instrument_size] = {};
    uint64_t data_offset = 0;
    int32_t bits = 0;
};

uint32_t read_extended_rate(const uint8_t* bytes) {
    const uint32_t sign_exponent = uint32_t(bytes[0]) << 8 | bytes[1];
    const uint64_t mantissa = chunks::read_be64(bytes + 2);
    const int32_t exponent = int32_t(sign_exponent & 0x7FFF);
    // value = mantissa x 2^(exponent - 16383 - 63); only the whole part is wanted.
    const int32_t shift = exponent - 16383;
    if (exponent == 0x7FFF || shift > 31)
        throw error::audio_file_error("aiff::read_header() the sample rate is out of range!");
    if (shift < 0) return 0;
    const uint64_t whole = mantissa >> (63 - shift);
    if (whole != 0 && (sign_exponent & 0x8000))
        throw error::audio_file_error("aiff::read_header() the sample rate is out of range!");
    return uint32_t(whole);
}

aiff::aiff(const files::file_ptr& the_file) : audiofile(the_file) {
    CORVATH_ASSERT(the_file != nullptr);
    reader_ = new files::page_cached_file_reader(the_file);
    read_header();
}

aiff::~aiff() = default;

void aiff::read(float* const* _buffer, uint64_t _frames_to_read, uint64_t& frames_read) {
    CORVATH_ASSERT(_buffer != 0);
    CORVATH_ASSERT(_frames_to_read != 0);
    frames_read = 0;
    cached_pages pages(*reader_);
    frames_read = read_paged_frames(pages, format_, layout_, decode_, _buffer, _frames_to_read, scratch_.data());
}

void aiff::read_header() {
    const uint64_t file_size = reader_->size();
    uint8_t form[form_header_size];
    const uint64_t got = read_bytes(0, form, std::min(file_size, form_header_size));
    const uint32_t form_type = got == form_header_size ? chunks::load_tag(form + 8) : 0;
    if (got != form_header_size || chunks::load_tag(form) != tag_form ||
        (form_type != tag_aiff && form_type != tag_aifc))
        throw error::audio_file_error("cannot read header because this is no valid aiff file!");

    header_fields fields;
    fields.is_aifc = form_type == tag_aifc;
    const uint64_t limit = std::min(file_size, uint64_t(chunks::read_be32(form + 4)) + 8);
    if (limit >= smallest_walked_form) walk_chunks(fields, limit);

    if (fields.have_instrument)
        take_instrument_loop(fields);
    else
        take_marker_loop();

    if (!fields.have_common) throw error::audio_file_error("no aiff common chunk found!");
    if (!fields.have_sound) throw error::audio_file_error("no aiff sounddata chunk found!");
    take_compression(fields);

    const int16_t channels = read_be16s(fields.common);
    if (channels <= 0)
        throw error::audio_file_error("aiff::read_header() the common chunk gives " + std::to_string(channels) +
                                      " channels!");
    if (uint32_t(channels) > max_channels)
        throw error::audio_file_error("aiff::read_header() " + std::to_string(channels) + " channels, but at most " +
                                      std::to_string(max_channels) + " are supported!");
    const uint32_t rate = read_extended_rate(fields.common + 8);
    if (rate == 0) throw error::audio_file_error("aiff::read_header() the sample rate is below 1 Hz!");
    if (rate > max_sample_rate)
        throw error::audio_file_error("aiff::read_header() the sample rate of " + std::to_string(rate) +
                                      " Hz is above the " + std::to_string(max_sample_rate) + " Hz supported!");
    const int32_t bits = fields.bits;
    // Checked before the length: the frame size it gives is divided by.
    if (bits != 8 && bits != 16 && bits != 20 && bits != 24 && bits != 32)
        throw error::audio_file_error("aiff supports only 8/16/20/24/32 bit!");

    const uint32_t container = (uint32_t(bits) + 7) / 8;
    layout_.channels = uint32_t(channels);
    layout_.bytes_per_frame = layout_.channels * container;
    layout_.container_bytes = container;
    layout_.valid_bits = uint32_t(bits);
    layout_.big_endian = true;
    layout_.coding = compression_type_ == compression_float ? sample_coding::ieee_float : sample_coding::signed_integer;
    decode_ = frame_decoding(layout_);
    scratch_.assign(layout_.bytes_per_frame, 0);

    format_.channels = layout_.channels;
    format_.sample_rate = rate;
    format_.bits_per_sample = layout_.valid_bits;
    format_.bytes_per_frame = layout_.bytes_per_frame;
    format_.bytes_per_second = layout_.bytes_per_frame * rate;
    format_.tempo = 0.0f;
    format_.data_offset = fields.data_offset;
    const uint64_t present = fields.data_offset < file_size ? (file_size - fields.data_offset) / layout_.bytes_per_frame : 0;
    const uint64_t claimed = chunks::read_be32(fields.common + 2);
    format_.length = std::min<uint64_t>(claimed, present);
    // A recording cut short keeps the frames it has; said, as the WAV reader says it.
    if (claimed > present)
        log_line("aiff::read_header() the common chunk claims " + std::to_string(claimed) + " frames, only " +
                 std::to_string(present) + " are in the file; the rest is left out");
    format_.current_frame = 0;
    clip_loop_to_length();
}

void aiff::walk_chunks(header_fields& fields, uint64_t limit) {
    const uint64_t file_size = reader_->size();
    reader_->seek(int64_t(form_header_size), files::seek_from_start);
    for (chunks::raw_chunk_file_iterator<aiff_chunk_header> it(reader_, limit - form_header_size); it.valid();
         it.advance()) {
        const uint64_t size = it.get_size();
        const uint64_t payload = it.get_payload_position();
        const uint64_t available = std::min(size, it.get_end() - payload);
        const uint32_t tag = it.get_tag();
        if (tag == tag_common) {
            uint8_t bytes[common_compressed_size];
            const uint64_t got = read_bytes(payload, bytes, std::min(available, common_compressed_size));
            take_common(fields, bytes, got);
        } else if (tag == tag_sound) {
            uint8_t offset[4];
            if (read_bytes(payload, offset, std::min<uint64_t>(available, 4)) != 4)
                throw error::audio_file_error("aiff::read_header() the sound data chunk is too short for its offset!");
            fields.have_sound = true;
            fields.data_offset = it.get_position() + 16 + chunks::read_be32(offset);
            // Sound data that runs past the end of the file is where the walk ends.
            if (fields.data_offset + size > file_size) break;
        } else if (tag == tag_markers) {
            take_markers(payload, size, available);
        } else if (tag == tag_instrument) {
            const uint64_t got = read_bytes(payload, fields.instrument, std::min(available, instrument_size));
            // A damaged instrument chunk costs the loop, not the sample.
            if (got == instrument_size)
                fields.have_instrument = true;
            else
                log_line("aiff::read_header() the instrument chunk is too short: " + std::to_string(got) +
                         " bytes; no loop taken");
        }
        // Names, comments, annotations, application and MIDI data are not used.
    }
}

uint64_t aiff::read_bytes(uint64_t position, uint8_t* destination, uint64_t count) {
    if (count == 0) return 0;
    reader_->seek(int64_t(position), files::seek_from_start);
    uint64_t got = 0;
    reader_->read(destination, count, got);
    return got;
}

void aiff::take_common(header_fields& fields, const uint8_t* bytes, uint64_t size) {
    if (size < common_size)
        throw error::audio_file_error("aiff::read_header() the common chunk is too short: " + std::to_string(size) +
                                      " bytes!");
    fields.have_common = true;
    fields.common_bytes = size;
    std::memset(fields.common, 0, sizeof fields.common);
    std::memcpy(fields.common, bytes, size);
    fields.bits = read_be16s(bytes + 6);
}

void aiff::take_markers(uint64_t payload, uint64_t size, uint64_t available) {
    std::vector<uint8_t> bytes(std::min(available, largest_marker_payload));
    bytes.resize(read_bytes(payload, bytes.data(), bytes.size()));
    // A marker that runs past what the chunk holds would be read from whatever follows it.
    const auto past_end = [&](int32_t index, int32_t count) {
        return error::audio_file_error("aiff::read_header() marker " + std::to_string(index) + " of " +
                                       std::to_string(count) + " runs past the end of the marker chunk (" +
                                       std::to_string(size) + " bytes)!");
    };
    if (bytes.size() < 2)
        throw error::audio_file_error("aiff::read_header() the marker chunk is too short for its count!");
    const int32_t count = read_be16s(bytes.data());
    uint64_t at = 2;
    for (int32_t i = 0; i < count; ++i) {
        if (bytes.size() - at < 7) throw past_end(i + 1, count);
        const uint8_t* entry = bytes.data() + at;
        const uint64_t name_length = entry[6];
        if (bytes.size() - at - 7 < name_length) throw past_end(i + 1, count);
        tools::mark_pos marker;
        marker.id = uint64_t(int64_t(read_be16s(entry)));
        marker.position = chunks::read_be32(entry + 2);
        marker.name.assign(reinterpret_cast<const char*>(entry + 7), name_length);
        markers_.insert(marker);
        // The counted name is padded to an even length, count byte included.
        at += 7 + name_length + (name_length % 2 == 0 ? 1 : 0);
        at = std::min<uint64_t>(at, bytes.size());
    }
}

void aiff::take_instrument_loop(const header_fields& fields) {
    const uint8_t* sustain = fields.instrument + 8;
    const int16_t play_mode = read_be16s(sustain);
    const auto begin = markers_.find(uint64_t(int64_t(read_be16s(sustain + 2))));
    const auto end = markers_.find(uint64_t(int64_t(read_be16s(sustain + 4))));
    if (begin == markers_.end() || end == markers_.end()) return;
    set_loop_bounds(loop_, uint32_t(begin->position), uint32_t(end->position));
    // Play modes beyond forward and forward-backward are not ours to guess at.
    loop_.mode = play_mode == 1 || play_mode == 2 ? int32_t(play_mode) : int32_t(loop_off);
}

void aiff::take_marker_loop() {
    if (markers_.size() < 2) return;
    auto it = markers_.begin();
    const uint32_t a = uint32_t(it->position);
    const uint32_t b = uint32_t((++it)->position);
    set_loop_bounds(loop_, std::min(a, b), std::max(a, b));
    // Two markers without an instrument chunk are how older editors stored a loop.
    loop_.mode = loop_forward;
}

void aiff::take_compression(header_fields& fields) {
    compression_type_ = compression_none;
    if (!fields.is_aifc) return;
    // A common chunk too short for the type leaves it 0: uncompressed.
    uint32_t type = fields.common_bytes >= common_compressed_size ? chunks::read_be32(fields.common + 18) : 0;
    if (type == compression_float_upper) type = compression_float;
    if (type == compression_none_tag || type == 0) return;
    if (type != compression_float) throw error::audio_file_error("compression type of AIFC file not supported!");
    compression_type_ = compression_float;
    fields.bits = 32;
}

} // namespace audiofiles
