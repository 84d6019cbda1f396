#include "base/chunks/chunk_input_stream.h"

#include "base/err/exception.h"

namespace chunks {

void throw_chunk_stream_error() {
    throw err::runtime_error("basic_chunk_input_stream: chunk not valid or no chunk at all!");
}

chunk_parser::const_chunk_iterator::const_chunk_iterator(const memory::data_ptr& buffer, uint64_t position)
    : buffer_(buffer), position_(position), end_(buffer ? buffer->get_size() : 0) {
    load();
}

chunk_parser::const_chunk_iterator& chunk_parser::const_chunk_iterator::operator++() {
    if (!at_end()) {
        position_ += raw_chunk_header::header_size + current_.get_size();
        load();
    }
    return *this;
}

// Takes the chunk at the position, or moves to the end when none fits in what is left.
void chunk_parser::const_chunk_iterator::load() {
    current_ = chunk();
    const uint64_t left = end_ - position_;
    if (left < raw_chunk_header::header_size) {
        position_ = end_;
        return;
    }
    raw_chunk_header header;
    std::memcpy(header.bytes, buffer_->get_data() + position_, raw_chunk_header::header_size);
    const uint64_t size = header.get_size();
    if (size > left - raw_chunk_header::header_size) {
        position_ = end_;
        return;
    }
    current_ = chunk(header.get_tag(),
                     new memory::child_data_reference(buffer_, position_ + raw_chunk_header::header_size, size));
}

} // namespace chunks
