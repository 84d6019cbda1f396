#pragma once
// Walks the chunks that lie in a file without loading the file: only each header is read,
// and a payload only when the caller asks for it (a view into a cached page when it fits in
// one). A short or truncated file simply ends the walk; a payload that runs past the end of
// the walk is refused when taken.
#include <cstdint>
#include <cstring>

#include "base/chunks/chunk.h"
#include "base/chunks/chunk_input_stream.h"
#include "base/files/cached_file_reader.h"
#include "base/files/file.h"

namespace chunks {

// The 8-byte header of RIFF files: a little-endian size, and a pad byte after odd payloads.
struct riff_chunk_header {
    static constexpr uint64_t header_size = 8;
    static constexpr bool pads_odd_payloads = true;

    uint8_t bytes[header_size] = {};

    uint32_t get_tag() const noexcept { return load_tag(bytes); }
    uint64_t get_size() const noexcept { return read_le32(bytes + 4); }
};

template <class Header>
class raw_chunk_file_iterator {
public:
    static constexpr uint64_t header_size = Header::header_size;

    // From the file's current position over length bytes, or to the file's end when it is
    // shorter; the first header is read at once.
    raw_chunk_file_iterator(const files::file_ptr& file, uint64_t length)
        : raw_chunk_file_iterator(files::cached_file_reader_ptr(new files::page_cached_file_reader(file)),
                                  file->get_position() > 0 ? uint64_t(file->get_position()) : 0, length) {}
    // From the reader's current position over length bytes (or to its end).
    raw_chunk_file_iterator(const files::cached_file_reader_ptr& reader, uint64_t length)
        : raw_chunk_file_iterator(reader, uint64_t(reader->get_position()), length) {}
    virtual ~raw_chunk_file_iterator() = default;

    // A whole header lies before the end.
    bool valid() const noexcept { return position_ <= end_ && end_ - position_ >= header_size; }

    uint32_t get_tag() const noexcept { return header_.get_tag(); }
    // The size field decoded in the header form's byte order.
    uint64_t get_size() const noexcept { return header_.get_size(); }
    // The header exactly as stored.
    const Header& get_header() const noexcept { return header_; }
    uint64_t get_position() const noexcept { return position_; }
    uint64_t get_payload_position() const noexcept { return position_ + header_size; }
    uint64_t get_end() const noexcept { return end_; }
    const files::cached_file_reader_ptr& get_reader() const noexcept { return reader_; }

    // The current chunk's payload shares a cached page when it lies in one; an empty payload
    // gives a chunk without data. A payload that runs past the end of the walk throws the
    // error of malformed chunk streams.
    chunk get_chunk();

    // Steps over the current chunk (and its pad byte, where the form has one) and reads the
    // next header. A size that runs past the end ends the walk instead: no sum of position
    // and size is ever formed, so no crafted size can wrap it around.
    void advance();

    // Reads the header at the position when a whole one fits before the end.
    void read_header();

private:
    raw_chunk_file_iterator(const files::cached_file_reader_ptr& reader, uint64_t start, uint64_t length)
        : reader_(reader), position_(start) {
        const uint64_t size = reader_->size();
        end_ = start >= size ? start : start + (length < size - start ? length : size - start);
        read_header();
    }

    static constexpr bool pads_odd_payloads() noexcept {
        if constexpr (requires { Header::pads_odd_payloads; })
            return Header::pads_odd_payloads;
        else
            return false;
    }

    // Bytes between the end of the current header and the end of the walk.
    uint64_t bytes_after_header() const noexcept { return end_ - position_ - header_size; }

    files::cached_file_reader_ptr reader_;
    uint64_t position_;
    uint64_t end_ = 0;
    Header header_;
};

using chunk_file_iterator = raw_chunk_file_iterator<raw_chunk_header>;
using chunk_file_iterator_64 = raw_chunk_file_iterator<raw_chunk_header_64>;
using riff_chunk_file_iterator = raw_chunk_file_iterator<riff_chunk_header>;

template <class Header>
void raw_chunk_file_iterator<Header>::read_header() {
    if (!valid()) return;
    reader_->seek(int64_t(position_), files::seek_from_start);
    uint64_t got = 0;
    reader_->read(header_.bytes, header_size, got);
    // The end lies within the reader's size, so a short header means the file shrank.
    if (got != header_size) {
        header_ = Header();
        position_ = end_;
    }
}

template <class Header>
chunk raw_chunk_file_iterator<Header>::get_chunk() {
    if (!valid()) throw_chunk_stream_error();
    const uint64_t size = get_size();
    if (size > bytes_after_header()) throw_chunk_stream_error();
    if (size == 0) return chunk(get_tag(), nullptr);
    reader_->seek(int64_t(get_payload_position()), files::seek_from_start);
    memory::data_ptr payload = reader_->read_data(size);
    if (!payload || payload->get_size() != size) throw_chunk_stream_error();
    return chunk(get_tag(), std::move(payload));
}

template <class Header>
void raw_chunk_file_iterator<Header>::advance() {
    if (!valid()) return;
    const uint64_t size = get_size();
    const uint64_t left = bytes_after_header();
    const uint64_t pad = pads_odd_payloads() && (size & 1) ? 1 : 0;
    if (size > left || pad > left - size) {
        position_ = end_;
        return;
    }
    position_ += header_size + size + pad;
    read_header();
}

} // namespace chunks
