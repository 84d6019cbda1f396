#include "audio/files/ogg.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/files/audio_file_error.h"
#include "audio/files/buffers_offset.h"
#include "base/err/assert.h"
#include "base/err/exception.h"
#include "base/strings/conversions.h"

namespace audiofiles {

namespace {

// At most this many frames are asked of the decoder at once (its count is an int).
constexpr uint64_t largest_decode = 1 << 20;

void log_line(const std::string& text) noexcept {
    err::log(text, err::runtime_error_log_level, err::runtime_error_log_targets);
}

// The decoder's view of the file object. Nothing may be thrown through the C library, so
// every failure of the file becomes the library's error value.
size_t read_callback(void* destination, size_t item_size, size_t items, void* source) {
    auto* file = static_cast<files::file*>(source);
    errno = 0;
    if (!file || item_size == 0 || items == 0) return 0;
    try {
        const int64_t position = file->get_position();
        const uint64_t size = file->size();
        // The end of the file: no bytes and no error.
        if (position < 0 || uint64_t(position) >= size) return 0;
        const uint64_t wanted = std::min<uint64_t>(uint64_t(item_size) * items, size - uint64_t(position));
        uint64_t got = 0;
        file->read(destination, wanted, got);
        return size_t(got / item_size);
    } catch (const err::exception& e) {
        log_line(std::string("ogg::read() the file cannot be read: ") + e.what());
    } catch (...) {
        log_line("ogg::read() the file cannot be read");
    }
    errno = EIO;
    return 0;
}

int seek_callback(void* source, ogg_int64_t offset, int whence) {
    auto* file = static_cast<files::file*>(source);
    if (!file) return -1;
    int32_t origin = files::seek_from_start;
    switch (whence) {
    case SEEK_SET: origin = files::seek_from_start; break;
    case SEEK_CUR: origin = files::seek_from_current; break;
    case SEEK_END: origin = files::seek_from_end; break;
    default: return 0;
    }
    try {
        file->seek(offset, origin);
    } catch (...) {
        return -1;
    }
    return 0;
}

int close_callback(void*) { return 0; } // the reader owns the file

long tell_callback(void* source) {
    auto* file = static_cast<files::file*>(source);
    return file ? long(file->get_position()) : -1;
}

// The comment's value, or null when the key is missing.
const char* comment_value(vorbis_comment* comments, const char* key) { return vorbis_comment_query(comments, key, 0); }
bool has_text(const char* value) noexcept { return value && *value; }

bool is_blank(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A leading decimal number, blanks and one sign allowed before it; digits stop at anything
// else. Text without one gives 0 and sets no end; large values saturate.
int64_t leading_decimal(const char* text, const char** end = nullptr) noexcept {
    const char* p = text;
    while (is_blank(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return 0;
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) value = value > (INT64_MAX - 9) / 10 ? INT64_MAX : value * 10 + (*p - '0');
    if (end) *end = p;
    return negative ? -value : value;
}

// A loop point: a negative number is no frame at all.
uint64_t loop_frame(const char* text) noexcept { return uint64_t(std::max<int64_t>(leading_decimal(text), 0)); }

// A marker value: a decimal position, then (after any blanks) at least one more character.
bool read_marker_value(const char* text, int64_t& position) noexcept {
    const char* end = nullptr;
    position = leading_decimal(text, &end);
    if (!end) return false;
    while (is_blank(*end)) ++end;
    return *end != 0;
}

// The numbers 1 to count that a "Marker" key of the comments carries, ascending and each once:
// walking the comments rather than every number up to the count keeps a huge count cheap.
std::vector<int64_t> marker_numbers(const vorbis_comment* comments, int64_t count) {
    std::vector<int64_t> numbers;
    for (int k = 0; k < comments->comments; ++k) {
        const char* entry = comments->user_comments[k];
        const int length = comments->comment_lengths ? comments->comment_lengths[k] : 0;
        if (!entry || length < 8 || !strings::equal_no_case(std::string_view(entry, 6), "Marker")) continue;
        const char* digits = entry + 6;
        const char* end = static_cast<const char*>(std::memchr(digits, '=', std::size_t(length - 6)));
        // The key's own spelling of the number: no sign, no leading zero.
        if (!end || end == digits || *digits == '0') continue;
        int64_t number = 0;
        const auto parsed = std::from_chars(digits, end, number);
        if (parsed.ec != std::errc() || parsed.ptr != end || number > count) continue;
        numbers.push_back(number);
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

// The text read as a decimal float in the C locale; 0 when it starts with none.
double leading_float(const std::string& text) noexcept {
    const char* p = text.c_str();
    while (is_blank(*p)) ++p;
    if (*p == '+') ++p;
    double value = 0.0;
    const auto result = std::from_chars(p, text.c_str() + text.size(), value, std::chars_format::fixed);
    return result.ec == std::errc() && std::isfinite(value) ? value : 0.0;
}

} // namespace

struct ogg::decoder {
    OggVorbis_File stream{};
    bool open = false;

    decoder() = default;
    decoder(const decoder&) = delete;
    decoder& operator=(const decoder&) = delete;
    ~decoder() {
        if (open) ov_clear(&stream);
    }
};

ogg::ogg(const files::file_ptr& the_file) : audiofile(the_file), decoder_(new decoder) {
    CORVATH_ASSERT(the_file != nullptr);
    const ov_callbacks callbacks = {read_callback, seek_callback, close_callback, tell_callback};
    file_->seek(0, files::seek_from_start);
    // A failed open clears the stream itself.
    if (ov_open_callbacks(file_.get(), &decoder_->stream, nullptr, 0, callbacks) < 0)
        throw error::audio_file_error("ogg file not a vorbis file");
    decoder_->open = true;

    const vorbis_info* info = ov_info(&decoder_->stream, 0);
    if (!info || info->channels <= 0 || info->rate <= 0) throw error::audio_file_error("ogg file not a vorbis file");
    if (uint64_t(info->rate) > max_sample_rate)
        throw error::audio_file_error("ogg::ogg() the stream gives a sample rate of " + std::to_string(info->rate) +
                                      " Hz, but at most " + std::to_string(max_sample_rate) + " Hz are supported!");
    if (uint32_t(info->channels) > max_channels)
        throw error::audio_file_error("ogg::ogg() " + std::to_string(info->channels) + " channels, but at most " +
                                      std::to_string(max_channels) + " are supported!");
    // libvorbisfile leaves a chained stream opened at its second link; reads start at frame 0.
    if (ov_pcm_tell(&decoder_->stream) != 0 && ov_pcm_seek(&decoder_->stream, 0) != 0)
        throw error::audio_file_error("ogg file not a vorbis file");
    const ogg_int64_t total = ov_pcm_total(&decoder_->stream, -1);
    format_.channels = uint32_t(info->channels);
    format_.sample_rate = uint32_t(info->rate);
    format_.bits_per_sample = 16;
    format_.bytes_per_frame = format_.channels * 2;
    format_.bytes_per_second = format_.bytes_per_frame * format_.sample_rate;
    format_.length = total > 0 ? uint64_t(total) : 0;
    format_.data_offset = 0;
    format_.current_frame = 0;
    read_comments();
}

ogg::~ogg() = default;

void ogg::read(float* const* _buffer, uint64_t _frames_to_read, uint64_t& frames_read) {
    CORVATH_ASSERT(_buffer != 0);
    frames_read = 0;
    if (_frames_to_read == 0 || format_.current_frame >= format_.length) return;
    memory::buffers_offset out(_buffer, format_.channels);
    uint64_t remaining = _frames_to_read;
    while (remaining > 0) {
        float** pcm = nullptr;
        int link = 0;
        const long got = ov_read_float(&decoder_->stream, &pcm, int(std::min(remaining, largest_decode)), &link);
        if (got == OV_EBADLINK) throw error::audio_file_error("ogg::read() Corrupt bitstream section!");
        if (got < 0) {
            // Past a hole the decoder goes on from where the stream resumes.
            const ogg_int64_t resumed = ov_pcm_tell(&decoder_->stream);
            if (resumed >= 0) format_.current_frame = uint64_t(resumed);
            break;
        }
        if (got == 0) break;
        // A chained stream may change its channel count from one link to the next: take what
        // both have, and silence for channels the link lacks.
        const vorbis_info* info = ov_info(&decoder_->stream, link);
        const uint32_t link_channels = info && info->channels > 0 ? uint32_t(info->channels) : 0;
        for (uint32_t c = 0; c < format_.channels; ++c) {
            float* destination = out.get()[c];
            if (!destination) continue;
            if (c < link_channels)
                std::memcpy(destination, pcm[c], sizeof(float) * uint64_t(got));
            else
                std::fill_n(destination, got, 0.0f);
        }
        out.advance(uint64_t(got));
        remaining -= uint64_t(got);
        frames_read += uint64_t(got);
        format_.current_frame += uint64_t(got);
    }
}

void ogg::seek(uint64_t frame) {
    if (frame == format_.current_frame) return;
    format_.current_frame = frame;
    if (frame >= format_.length) return;
    if (ov_pcm_seek(&decoder_->stream, ogg_int64_t(frame)) != 0)
        throw error::audio_file_error("ogg::seek() cannot seek to frame " + std::to_string(frame) + "!");
}

void ogg::read_comments() {
    vorbis_comment* comments = ov_comment(&decoder_->stream, 0);
    format_.tempo = 0.0f;
    if (!comments) return;

    const char* loop_start = comment_value(comments, "LOOP_START");
    const char* loop_end = comment_value(comments, "LOOP_END");
    if (loop_start && loop_end) {
        const char* type = comment_value(comments, "LOOP_TYPE");
        int32_t mode = loop_off;
        if (!has_text(type) || std::strcmp(type, "FORWARD") == 0)
            mode = loop_forward;
        else if (std::strcmp(type, "BIDIRECTIONAL") == 0)
            mode = loop_alternating;
        if (mode != loop_off) {
            const uint64_t s = loop_frame(loop_start), e = loop_frame(loop_end);
            const int64_t end = int64_t(std::min<uint64_t>(e, INT64_MAX));
            loop_.start = s < e ? int64_t(s) : 0;
            loop_.end = s < e ? end : (end == 0 ? 1 : end);
            loop_.mode = mode;
            clip_loop_to_length();
        }
    }

    const char* version_text = comment_value(comments, "_MarkerListVersion");
    const char* count_text = comment_value(comments, "_MarkerCount");
    if (has_text(version_text) && has_text(count_text)) {
        const int64_t version = leading_decimal(version_text);
        const int64_t count = leading_decimal(count_text);
        if (version == 1 || version == 2)
            for (const int64_t i : marker_numbers(comments, count)) {
                const std::string key = "Marker" + std::to_string(i);
                const char* value = comment_value(comments, key.c_str());
                int64_t position = 0;
                if (!has_text(value) || !read_marker_value(value, position)) continue;
                if (position < 0 || (version == 1 && position == 0)) continue;
                markers_.insert(tools::mark_pos{uint64_t(i), uint64_t(position), key});
            }
    }

    const char* whole = comment_value(comments, "_HVROTA_BPMInt");
    const char* fraction = comment_value(comments, "_HVROTA_BPMFrc");
    const std::string tempo =
        std::string(has_text(whole) ? whole : "0") + "." + std::string(has_text(fraction) ? fraction : "0");
    format_.tempo = float(std::max(leading_float(tempo), 0.0));
}

} // namespace audiofiles
