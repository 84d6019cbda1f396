#include "modulation/module_chunk.h"

#include <bit>
#include <cstring>

namespace dsp::sampler {

float chunk_view::float_at(uint32_t offset) const noexcept { return std::bit_cast<float>(word(offset)); }

std::string_view chunk_view::text_at(uint32_t offset, uint32_t field) const noexcept {
    const auto* text = reinterpret_cast<const char*>(bytes_ + offset - header);
    const void* end = std::memchr(text, 0, field);
    return {text, end ? std::size_t(static_cast<const char*>(end) - text) : field};
}

std::optional<std::string> string_chunk_text(const chunks::chunk& sub, uint32_t leading_word) {
    if (sub.get_tag() != chunks::string_chunk::tag) return std::nullopt;
    if (sub.get_size() < 8 || chunks::read_be32(sub.get_bytes() + 4) > sub.get_size() - 8) return std::nullopt;
    const chunks::string_chunk text(sub);
    if (text.get_leading_word() != leading_word || text.get_text_view().empty()) return std::nullopt;
    return text.get_text();
}

bool begin_chunk(void* buffer, uint32_t capacity, uint32_t tag, uint32_t size) noexcept {
    if (size == too_large_chunk || capacity < size || size < chunk_view::header) return false;
    auto* chunk = static_cast<uint8_t*>(buffer);
    std::memset(chunk, 0, size);
    chunks::store_tag(chunk, tag);
    dfxm::put_word(chunk, 4, size - chunk_view::header);
    return true;
}

} // namespace dsp::sampler
