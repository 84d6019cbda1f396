#include "base/chunks/chunk.h"

#include "base/err/exception.h"

namespace chunks {

std::string tag_to_string(uint32_t tag) {
    char text[4];
    std::memcpy(text, &tag, 4);
    return std::string(text, 4);
}

raw_chunk_header raw_chunk_header::make(uint32_t tag, uint64_t size) {
    if (size > max_payload)
        throw err::overflow_error("raw_chunk_header: payload of " + std::to_string(size) + " bytes of chunk '" +
                                  tag_to_string(tag) + "' does not fit a 32-bit chunk size!");
    raw_chunk_header header;
    store_tag(header.bytes, tag);
    write_be32(header.bytes + 4, uint32_t(size));
    return header;
}

raw_chunk_header_64 raw_chunk_header_64::make(uint32_t tag, uint64_t size) {
    raw_chunk_header_64 header;
    store_tag(header.bytes, tag);
    write_be64(header.bytes + 4, size);
    return header;
}

chunk::~chunk() = default;

uint8_t* mutable_chunk::grow_to(uint64_t length, uint64_t reserve_if_short) {
    if (!data_) {
        data_ = new memory::heap_data(reserve_if_short, 0);
    } else if (buffer()->get_reserve_size() < length) {
        buffer()->reserve(reserve_if_short);
    }
    const uint64_t old_length = buffer()->get_size();
    buffer()->set_size(length);
    return buffer()->get_mutable_data() + old_length;
}

// Payload lengths stay below 2^62, so a length and its doubled reserve never wrap around.
static uint64_t checked_sum(uint64_t a, uint64_t b) {
    constexpr uint64_t limit = uint64_t(1) << 62;
    if (a > limit || b > limit - a) throw err::overflow_error("mutable_chunk: payload too large!");
    return a + b;
}

void mutable_chunk::append_uint32(uint32_t value) {
    const uint64_t length = get_size();
    write_be32(grow_to(checked_sum(length, 4), length * 2 + 8), value);
}

void mutable_chunk::append_data(const memory::data_ptr& source) {
    if (source) append_data(source->get_data(), source->get_size());
}

void mutable_chunk::append_data(const void* bytes, uint64_t length) {
    if (length == 0) return;
    const uint64_t new_length = checked_sum(get_size(), length);
    std::memcpy(grow_to(new_length, new_length * 2), bytes, length);
}

void mutable_chunk::append_chunk(const chunk& sub) {
    if (sub.get_size() == 0)
        throw err::runtime_error("cannot append chunks to mutable_chunk after we created a final chunk!");
    const raw_chunk_header header = raw_chunk_header::make(sub.get_tag(), sub.get_size());
    // Keeps the payload alive even when sub is a copy of this very chunk.
    const memory::data_ptr payload = sub.get_data();
    const uint64_t payload_length = payload->get_size();
    const uint64_t new_length = checked_sum(get_size(), header.header_size + payload_length);
    uint8_t* out = grow_to(new_length, new_length * 2);
    std::memcpy(out, header.bytes, header.header_size);
    // Read the source only now: growing may have moved it if it is our own buffer.
    std::memcpy(out + header.header_size, payload->get_data(), payload_length);
}

namespace {
void check_text_size(std::string_view text) {
    if (text.size() > raw_chunk_header::max_payload - 8)
        throw err::overflow_error("string_chunk: text of " + std::to_string(text.size()) +
                                  " bytes does not fit a 32-bit length!");
}
} // namespace

string_chunk::string_chunk(uint32_t leading_word, std::string_view text) : chunk(tag, nullptr) {
    check_text_size(text);
    const uint64_t size = 8 + text.size();
    auto* buffer = new memory::heap_data(size, size);
    data_ = buffer;
    write_payload(buffer->get_mutable_data(), leading_word, text);
}

void string_chunk::write_payload(uint8_t* out, uint32_t leading_word, std::string_view text) noexcept {
    write_be32(out, leading_word);
    write_be32(out + 4, uint32_t(text.size()));
    if (!text.empty()) std::memcpy(out + 8, text.data(), text.size());
}

uint64_t string_chunk::write_framed(uint8_t* out, uint32_t leading_word, std::string_view text) {
    check_text_size(text);
    store_tag(out, tag);
    write_be32(out + 4, uint32_t(8 + text.size()));
    write_payload(out + raw_chunk_header::header_size, leading_word, text);
    return framed_size(text);
}

string_chunk::string_chunk(const chunk& source) : chunk(source) {
    const uint64_t size = get_size();
    if (tag_ != tag || size < 8 || read_be32(get_bytes() + 4) > size - 8)
        throw err::runtime_error("string_chunk initialized with wrong chunk data!");
}

} // namespace chunks
