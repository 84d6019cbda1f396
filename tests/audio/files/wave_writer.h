#pragma once
// A small WAV writer for tests: chunks are put together byte by byte, so a test can write
// exactly the sizes, pads and damage it wants to show.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/files/file.h"
#include "base/files/memory_file.h"

namespace testing_support {

inline std::string le16(uint32_t v) { return {char(v & 0xFF), char(v >> 8 & 0xFF)}; }
inline std::string le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// A chunk whose size field is the payload's, followed by a pad byte after an odd payload.
inline std::string chunk(const std::string& tag, const std::string& payload) {
    std::string out = tag + le32(uint32_t(payload.size())) + payload;
    if (payload.size() % 2) out += '\0';
    return out;
}
// A chunk with a size field of the caller's choice and nothing added.
inline std::string chunk_sized(const std::string& tag, uint32_t size, const std::string& payload) {
    return tag + le32(size) + payload;
}

inline std::string riff(const std::string& chunks) { return "RIFF" + le32(uint32_t(4 + chunks.size())) + "WAVE" + chunks; }

// "fmt " payload of the plain form; block align 0 means channels x whole bytes of bits.
inline std::string fmt_payload(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t bits, uint32_t block_align = 0) {
    if (block_align == 0) block_align = channels * ((bits + 7) / 8);
    return le16(tag) + le16(channels) + le32(rate) + le32(rate * block_align) + le16(block_align) + le16(bits);
}
// The extensible form: container bits at 14, valid bits at 18, the sub-format's tag at 24.
inline std::string fmt_extensible_payload(uint32_t sub_tag, uint32_t channels, uint32_t rate, uint32_t container_bits,
                                          uint32_t valid_bits) {
    const uint32_t block_align = channels * container_bits / 8;
    const std::string guid_tail("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    return le16(0xFFFE) + le16(channels) + le32(rate) + le32(rate * block_align) + le16(block_align) +
           le16(container_bits) + le16(22) + le16(valid_bits) + le32(0) + le16(sub_tag) + guid_tail;
}

struct sampler_loop {
    uint32_t type = 0; // 0 forward, 1 alternating
    uint32_t start = 0;
    uint32_t last = 0; // the last frame of the loop
};
// "smpl" payload: 36 bytes of sampler data (loop count at 28), then 24 bytes a loop.
inline std::string smpl_payload(const std::vector<sampler_loop>& loops) {
    std::string out = le32(0) + le32(0) + le32(22675) + le32(60) + le32(0) + le32(0) + le32(0) +
                      le32(uint32_t(loops.size())) + le32(0);
    for (std::size_t i = 0; i < loops.size(); ++i)
        out += le32(uint32_t(i)) + le32(loops[i].type) + le32(loops[i].start) + le32(loops[i].last) + le32(0) + le32(0);
    return out;
}

// The bytes of one sample: value's low `bytes` bytes, little-endian.
inline std::string sample_bytes(uint64_t value, unsigned bytes) {
    std::string out;
    for (unsigned i = 0; i < bytes; ++i) out += char(value >> (8 * i) & 0xFF);
    return out;
}
inline std::string float_bytes(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return le32(bits);
}

// A memory file holding bytes, positioned at 0.
inline files::file_ptr memory_file_with(const std::string& bytes) {
    files::file_ptr f(new files::memory_file());
    uint64_t put = 0;
    if (!bytes.empty()) f->write(bytes.data(), bytes.size(), put);
    f->seek(0, files::seek_from_start);
    return f;
}

// The same float, bit for bit (NaNs and signed zeros included).
inline bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace testing_support
