#pragma once
// Readers of chunks already in memory. A stream walks the payload of one chunk: fixed fields
// first, then sub-chunks until the cursor reaches the end; any structural fault throws. The
// parser walks a whole buffer of consecutive chunks and simply stops at the first bad one.
// Sub-chunks are views into the parent's buffer and keep it alive.
#include <cstdint>

#include "base/chunks/chunk.h"

namespace chunks {

// The one error of every malformed in-memory chunk stream.
[[noreturn]] void throw_chunk_stream_error();

template <class Header>
class basic_chunk_input_stream {
public:
    static constexpr uint64_t header_size = Header::header_size;

    explicit basic_chunk_input_stream(const chunk& parent)
        : parent_(parent), cursor_(parent_.get_bytes()), end_(cursor_ + parent_.get_size()) {}
    virtual ~basic_chunk_input_stream() = default;

    const uint8_t* get_cursor() const noexcept { return cursor_; }
    const uint8_t* get_end() const noexcept { return end_; }
    uint64_t bytes_left() const noexcept { return uint64_t(end_ - cursor_); }
    bool at_end() const noexcept { return cursor_ == end_; }
    const chunk& get_parent() const noexcept { return parent_; }

    // The sub-chunk at the cursor; the cursor moves behind it only when it is whole.
    chunk next_chunk() {
        if (bytes_left() < header_size) throw_chunk_stream_error();
        Header header;
        std::memcpy(header.bytes, cursor_, header_size);
        const uint64_t size = header.get_size();
        // Against the bytes left, so that no crafted size can wrap the sum around.
        if (size > bytes_left() - header_size) throw_chunk_stream_error();
        const uint64_t offset = uint64_t(cursor_ - parent_.get_bytes()) + header_size;
        cursor_ += header_size + size;
        return chunk(header.get_tag(), new memory::child_data_reference(parent_.get_data(), offset, size));
    }

    // Fixed fields of the parent's payload, big-endian.
    uint32_t read_uint32() {
        const uint8_t* p = take(4);
        return read_be32(p);
    }
    uint64_t read_uint64() {
        const uint8_t* p = take(8);
        return read_be64(p);
    }
    void read_bytes(void* destination, uint64_t count) {
        const uint8_t* p = take(count);
        if (count) std::memcpy(destination, p, count);
    }
    void skip(uint64_t count) { take(count); }

private:
    const uint8_t* take(uint64_t count) {
        if (count > bytes_left()) throw_chunk_stream_error();
        const uint8_t* p = cursor_;
        cursor_ += count;
        return p;
    }

    chunk parent_;
    const uint8_t* cursor_;
    const uint8_t* end_;
};

using chunk_input_stream = basic_chunk_input_stream<raw_chunk_header>;
using chunk_input_stream_64 = basic_chunk_input_stream<raw_chunk_header_64>;

// Consecutive chunks with 8-byte headers in one buffer, such as a file read whole.
class chunk_parser {
public:
    class const_chunk_iterator {
    public:
        const_chunk_iterator() noexcept = default;
        virtual ~const_chunk_iterator() = default;

        const chunk& operator*() const noexcept { return current_; }
        const chunk* operator->() const noexcept { return &current_; }
        const_chunk_iterator& operator++();
        bool at_end() const noexcept { return position_ == end_; }
        uint64_t get_position() const noexcept { return position_; }
        bool operator==(const const_chunk_iterator& other) const noexcept {
            return position_ == other.position_ && buffer_ == other.buffer_;
        }

    private:
        friend class chunk_parser;
        const_chunk_iterator(const memory::data_ptr& buffer, uint64_t position);
        void load();

        memory::data_ptr buffer_;
        uint64_t position_ = 0;
        uint64_t end_ = 0;
        chunk current_;
    };

    explicit chunk_parser(memory::data_ptr buffer) noexcept : buffer_(std::move(buffer)) {}
    virtual ~chunk_parser() = default;

    const_chunk_iterator begin() const { return const_chunk_iterator(buffer_, 0); }
    const_chunk_iterator end() const { return const_chunk_iterator(buffer_, buffer_ ? buffer_->get_size() : 0); }

private:
    memory::data_ptr buffer_;
};

} // namespace chunks
