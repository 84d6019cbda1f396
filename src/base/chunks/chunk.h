#pragma once
// Tagged chunks: everything the system stores in its own formats is a tree of them. A chunk is
// a 4-byte tag and a counted payload buffer; copies share the buffer, payloads are never copied.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/chunks/byte_order.h"
#include "base/memory/data.h"

namespace chunks {

// A tag is the 32-bit value whose bytes in memory are the four characters as they lie in the
// file, so tags compare as whole words and are written back with a plain copy.
constexpr uint32_t make_tag(const char (&text)[5]) noexcept {
    const uint32_t a = uint8_t(text[0]), b = uint8_t(text[1]), c = uint8_t(text[2]), d = uint8_t(text[3]);
    if constexpr (std::endian::native == std::endian::little)
        return a | b << 8 | c << 16 | d << 24;
    else
        return a << 24 | b << 16 | c << 8 | d;
}
inline uint32_t load_tag(const uint8_t* p) noexcept {
    uint32_t tag;
    std::memcpy(&tag, p, 4);
    return tag;
}
inline void store_tag(uint8_t* p, uint32_t tag) noexcept { std::memcpy(p, &tag, 4); }
std::string tag_to_string(uint32_t tag);

// The 8-byte header: tag and 32-bit payload size, stored bytes as they are.
struct raw_chunk_header {
    static constexpr uint64_t header_size = 8;
    static constexpr uint64_t max_payload = 0xFFFFFFFFu;

    uint8_t bytes[header_size] = {};

    uint32_t get_tag() const noexcept { return load_tag(bytes); }
    uint64_t get_size() const noexcept { return read_be32(bytes + 4); }
    // RIFF keeps the same layout with a little-endian size.
    uint64_t get_size_le() const noexcept { return read_le32(bytes + 4); }

    // Throws err::overflow_error for a payload the size field cannot hold.
    static raw_chunk_header make(uint32_t tag, uint64_t size);
};

// The 12-byte header of the image-file containers: tag and 64-bit payload size.
struct raw_chunk_header_64 {
    static constexpr uint64_t header_size = 12;
    static constexpr uint64_t max_payload = ~uint64_t(0);

    uint8_t bytes[header_size] = {};

    uint32_t get_tag() const noexcept { return load_tag(bytes); }
    uint64_t get_size() const noexcept { return read_be64(bytes + 4); }

    static raw_chunk_header_64 make(uint32_t tag, uint64_t size);
};

class chunk {
public:
    chunk() noexcept = default;
    chunk(uint32_t tag, memory::data_ptr data) noexcept : tag_(tag), data_(std::move(data)) {}
    chunk(const chunk&) = default;
    chunk& operator=(const chunk&) = default;
    chunk(chunk&&) noexcept = default;
    chunk& operator=(chunk&&) noexcept = default;
    virtual ~chunk();

    uint32_t get_tag() const noexcept { return tag_; }
    // Null for an empty payload.
    const memory::data_ptr& get_data() const noexcept { return data_; }
    uint64_t get_size() const noexcept { return data_ ? data_->get_size() : 0; }
    const uint8_t* get_bytes() const noexcept { return data_ ? data_->get_data() : nullptr; }

protected:
    uint32_t tag_ = 0;
    memory::data_ptr data_;
};

// A chunk being written: fields and sub-chunks are appended, then it is handed on as a chunk.
// The buffer is made on the first append, so an untouched one is an empty payload.
class mutable_chunk : public chunk {
public:
    explicit mutable_chunk(uint32_t tag) noexcept : chunk(tag, nullptr) {}
    // Two writers must never fill one buffer; hand a finished chunk on as a chunk instead.
    mutable_chunk(const mutable_chunk&) = delete;
    mutable_chunk& operator=(const mutable_chunk&) = delete;
    mutable_chunk(mutable_chunk&&) noexcept = default;
    mutable_chunk& operator=(mutable_chunk&&) noexcept = default;

    void append_uint32(uint32_t value);
    // The float's 32 bits, big-endian.
    void append_float(float value) { append_uint32(std::bit_cast<uint32_t>(value)); }
    void append_data(const memory::data_ptr& buffer);
    void append_data(const void* bytes, uint64_t length);
    // Tag, 32-bit big-endian payload size, payload. Empty sub-chunks are refused, and so are
    // payloads a 32-bit size cannot describe.
    void append_chunk(const chunk& sub);

private:
    memory::heap_data* buffer() const noexcept { return static_cast<memory::heap_data*>(data_.get()); }
    uint8_t* grow_to(uint64_t length, uint64_t reserve_if_short);
};

// "strn": leading word, text length, text bytes; all numbers big-endian.
class string_chunk : public chunk {
public:
    static constexpr uint32_t tag = make_tag("strn");

    string_chunk(uint32_t leading_word, std::string_view text);
    // Shares the payload of a chunk read from a stream; refuses other tags and payloads whose
    // length field runs past their end.
    explicit string_chunk(const chunk& source);

    uint32_t get_leading_word() const noexcept { return read_be32(get_bytes()); }
    std::string_view get_text_view() const noexcept {
        return {reinterpret_cast<const char*>(get_bytes()) + 8, read_be32(get_bytes() + 4)};
    }
    std::string get_text() const { return std::string(get_text_view()); }

    // The whole chunk, 8-byte header first, written into a caller's buffer of at least
    // framed_size bytes, for writers that fill a host or file buffer without allocating.
    // A text too long for a 32-bit length throws err::overflow_error before anything is
    // written. Returns the bytes written.
    static uint64_t framed_size(std::string_view text) noexcept { return raw_chunk_header::header_size + 8 + text.size(); }
    static uint64_t write_framed(uint8_t* out, uint32_t leading_word, std::string_view text);

private:
    static void write_payload(uint8_t* out, uint32_t leading_word, std::string_view text) noexcept;
};

} // namespace chunks
