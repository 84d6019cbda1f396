#pragma once
// Shared pieces of the chunks of layer modules, modulation assignments and curves: fixed
// fields read at offsets of the whole chunk (tag and size included, as the layouts give
// them) with the length checked first, and the walk over the sub-chunks behind a fixed part.
//
// The layer module chunk 'dsmd' has the same header as an effect's 'dfxm' (version 1000,
// type id, data version, id, name, flags, payload from 96; the preset name in a 'strn' behind
// the payload), so it is read with the effect framework's reader and written with its word
// helpers; only the name is cut at 31 bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/chunks/byte_order.h"
#include "base/chunks/chunk.h"
#include "fx/core/fx_chunk.h"

namespace dsp::sampler {

inline constexpr uint32_t dsmd_tag = chunks::make_tag("dsmd");

namespace dsmd {
inline constexpr uint32_t container_version = 1000;
inline constexpr uint32_t name_limit = 31;
inline constexpr uint32_t payload_offset = dfxm::parameters_offset;
} // namespace dsmd

// The fixed fields of a chunk, addressed by offsets of the whole chunk.
class chunk_view {
public:
    static constexpr uint32_t header = 8;

    explicit chunk_view(const chunks::chunk& chunk) noexcept : bytes_(chunk.get_bytes()), payload_(chunk.get_size()) {}

    // The whole chunk's length as the payload we hold makes it.
    uint64_t size() const noexcept { return payload_ + header; }
    // True when the bytes before end_offset are all there.
    bool holds(uint64_t end_offset) const noexcept { return end_offset <= size(); }
    uint32_t word(uint32_t offset) const noexcept { return chunks::read_be32(bytes_ + offset - header); }
    int32_t int_at(uint32_t offset) const noexcept { return int32_t(word(offset)); }
    float float_at(uint32_t offset) const noexcept;
    // The text of a fixed field of `field` bytes: up to its first zero byte, or the whole field.
    std::string_view text_at(uint32_t offset, uint32_t field) const noexcept;

private:
    const uint8_t* bytes_;
    uint64_t payload_;
};

// Calls f(sub) for every whole sub-chunk from offset (of the whole chunk) on, in order, while a
// further 8-byte header and the payload it announces fit; stops at the first that does not.
template <class F>
void for_each_sub_chunk(const chunks::chunk& chunk, uint64_t offset, F&& f) {
    constexpr uint64_t header = chunk_view::header;
    const uint64_t size = chunk.get_size() + header;
    while (offset >= header && offset <= size && size - offset >= header) {
        // A sub-chunk's header at `offset` of the whole chunk; its payload starts at the same
        // number in the parent's payload.
        const uint8_t* at = chunk.get_bytes() + (offset - header);
        const uint64_t length = chunks::read_be32(at + 4);
        if (length > size - offset - header) break;
        const chunks::chunk sub(chunks::load_tag(at),
                                length ? memory::data_ptr(new memory::child_data_reference(chunk.get_data(), offset, length))
                                       : memory::data_ptr());
        f(sub);
        offset += header + length;
    }
}

// The text of a 'strn' sub-chunk with this leading word and a text that is not empty.
std::optional<std::string> string_chunk_text(const chunks::chunk& sub, uint32_t leading_word);

// Writes a framed 'strn' at offset of a chunk buffer; returns the bytes written.
inline uint32_t put_string_chunk(uint8_t* chunk, uint32_t offset, uint32_t leading_word, std::string_view text) {
    return uint32_t(chunks::string_chunk::write_framed(chunk + offset, leading_word, text));
}

// The stored forms of the items of a list (storage modules) that keep(item) selects: their
// size, and the chunks one after another at `at` in a buffer of that size.
// Chunk sizes add up saturating: a total that does not fit 32 bits stays at too_large_chunk,
// which begin_chunk refuses, so a wrapped sum can never size a buffer too small.
inline constexpr uint32_t too_large_chunk = 0xFFFFFFFFu;
constexpr uint32_t add_chunk_sizes(uint64_t a, uint64_t b) noexcept {
    return a + b >= too_large_chunk ? too_large_chunk : uint32_t(a + b);
}
template <class Range, class Keep>
uint32_t chunks_size(const Range& items, Keep&& keep) {
    uint32_t size = 0;
    for (const auto& item : items)
        if (keep(item)) size = add_chunk_sizes(size, item.get_chunk_size());
    return size;
}
struct chunks_written {
    uint32_t count;
    uint32_t bytes;
};
template <class Range, class Keep>
chunks_written write_chunks(uint8_t* at, const Range& items, Keep&& keep) {
    chunks_written done{0, 0};
    for (const auto& item : items) {
        if (!keep(item)) continue;
        const uint32_t size = item.get_chunk_size();
        item.save_chunk(at + done.bytes, size);
        done.bytes += size;
        ++done.count;
    }
    return done;
}

// Starts a chunk in a caller's buffer: false, nothing written, when capacity is below size
// (or the size is too_large_chunk);
// otherwise the whole chunk zeroed, its tag and size word written.
bool begin_chunk(void* buffer, uint32_t capacity, uint32_t tag, uint32_t size) noexcept;

} // namespace dsp::sampler
