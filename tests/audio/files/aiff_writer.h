#pragma once
// A small AIFF and AIFF-C writer for tests: chunks are put together byte by byte, so a test
// can write exactly the sizes, pads and damage it wants to show.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testing_support {

inline std::string be16(uint32_t v) { return {char(v >> 8 & 0xFF), char(v & 0xFF)}; }
inline std::string be32(uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }
inline std::string be64(uint64_t v) { return be32(uint32_t(v >> 32)) + be32(uint32_t(v)); }

// A chunk whose size field is the payload's, followed by a pad byte after an odd payload.
inline std::string aiff_chunk(const std::string& tag, const std::string& payload) {
    std::string out = tag + be32(uint32_t(payload.size())) + payload;
    if (payload.size() % 2) out += '\0';
    return out;
}
// A chunk with a size field of the caller's choice and nothing added.
inline std::string aiff_chunk_sized(const std::string& tag, uint32_t size, const std::string& payload) {
    return tag + be32(size) + payload;
}

// "FORM", its size, the form type ("AIFF" or "AIFC") and the chunks.
inline std::string form(const std::string& type, const std::string& chunks) {
    return "FORM" + be32(uint32_t(4 + chunks.size())) + type + chunks;
}

// An 80-bit extended float from its sign-and-exponent word and mantissa.
inline std::string extended(uint32_t sign_exponent, uint64_t mantissa) { return be16(sign_exponent) + be64(mantissa); }
// A whole number as an 80-bit extended float, normalised (explicit integer bit set).
inline std::string extended_rate(uint32_t rate) {
    if (rate == 0) return extended(0, 0);
    int top = 31;
    while (!(rate >> top & 1)) --top;
    return extended(uint32_t(16383 + top), uint64_t(rate) << (63 - top));
}

// "COMM" payload; a compression tag makes the AIFF-C form (22 bytes and its name).
inline std::string comm_payload(int channels, uint32_t frames, int bits, uint32_t rate,
                                const std::string& compression = "") {
    std::string out = be16(uint32_t(channels) & 0xFFFF) + be32(frames) + be16(uint32_t(bits) & 0xFFFF) + extended_rate(rate);
    if (!compression.empty()) out += compression + "\x04none";
    return out;
}

// "SSND" payload: offset and block size, the offset's filler bytes, then the frames.
inline std::string ssnd_payload(const std::string& frames, uint32_t offset = 0) {
    return be32(offset) + be32(0) + std::string(offset, '\xCC') + frames;
}

struct aiff_marker {
    int id;
    uint32_t position;
    std::string name;
};
// "MARK" payload: the count, then id, position and the name counted and padded to even.
inline std::string mark_payload(const std::vector<aiff_marker>& markers) {
    std::string out = be16(uint32_t(markers.size()));
    for (const aiff_marker& m : markers) {
        out += be16(uint32_t(m.id) & 0xFFFF) + be32(m.position) + char(m.name.size()) + m.name;
        if (m.name.size() % 2 == 0) out += '\0';
    }
    return out;
}

// "INST" payload: notes, velocities and gain, then the sustain loop and a release loop.
inline std::string inst_payload(int play_mode, int begin_id, int end_id) {
    return std::string("\x3C\x00\x00\x7F\x01\x7F", 6) + be16(0) + be16(uint32_t(play_mode)) +
           be16(uint32_t(begin_id) & 0xFFFF) + be16(uint32_t(end_id) & 0xFFFF) + be16(0) + be16(0) + be16(0);
}

// The bytes of one sample: value's low `bytes` bytes, big-endian.
inline std::string sample_bytes_be(uint64_t value, unsigned bytes) {
    std::string out;
    for (unsigned i = bytes; i-- > 0;) out += char(value >> (8 * i) & 0xFF);
    return out;
}
inline std::string float_bytes_be(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return be32(bits);
}

} // namespace testing_support
