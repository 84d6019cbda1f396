#include "script/patch_info.h"

#include <algorithm>
#include <cstring>

#include "base/chunks/byte_order.h"
#include "base/err/exception.h"

namespace {

constexpr std::size_t head_size = 32; // tag, size, version, 20 reserved bytes
constexpr std::size_t old_fields[4][2] = {{4, 1024}, {1028, 512}, {1540, 64}, {1604, 256}};

[[noreturn]] void refuse() { throw err::runtime_error("patch_info::patch_info() not valid raw patch_info data!"); }

} // namespace

patch_info::patch_info(std::string name) { texts_[0] = std::move(name); }

patch_info::patch_info(const chunks::chunk& stored) {
    if (stored.get_tag() != tag) refuse();
    read_payload(stored.get_bytes(), std::size_t(stored.get_size()));
}

void patch_info::read_raw(const uint8_t* bytes, std::size_t length) {
    if (length < 8 || chunks::load_tag(bytes) != tag) refuse();
    const std::size_t size = std::min<std::size_t>(chunks::read_be32(bytes + 4), length - 8);
    read_payload(bytes + 8, size);
}

// The payload starts with the version word. Text fields are taken only as far as the payload
// holds them.
void patch_info::read_payload(const uint8_t* payload, std::size_t size) {
    texts_ = {};
    if (size < 4) return;
    const uint32_t stored_version = chunks::read_be32(payload);
    if (stored_version == version) {
        // A payload shorter than its own head holds no texts.
        std::size_t at = head_size - 8;
        while (at <= size && size - at >= 8) {
            const uint32_t sub_tag = chunks::load_tag(payload + at);
            const std::size_t sub_size = chunks::read_be32(payload + at + 4);
            if (sub_size > size - at - 8) break;
            const uint8_t* sub = payload + at + 8;
            if (sub_tag == chunks::string_chunk::tag && sub_size >= 8) {
                const uint32_t index = chunks::read_be32(sub);
                const std::size_t length = chunks::read_be32(sub + 4);
                if (index < text_count && length > 0 && length <= sub_size - 8)
                    texts_[index].assign(reinterpret_cast<const char*>(sub + 8), length);
            }
            at += 8 + sub_size;
        }
    } else if (stored_version == old_version) {
        for (std::size_t i = 0; i < 4; ++i) {
            const std::size_t offset = old_fields[i][0];
            if (offset >= size) break;
            const std::size_t field = std::min(old_fields[i][1], size - offset);
            const auto* text = reinterpret_cast<const char*>(payload + offset);
            if (text[0] == 0) continue;
            const void* end = std::memchr(text, 0, field);
            texts_[i].assign(text, end ? std::size_t(static_cast<const char*>(end) - text) : field);
        }
    }
}

std::size_t patch_info::save(std::string& out) const {
    std::size_t size = head_size;
    for (const std::string& t : texts_) size += chunks::string_chunk::framed_size(t);
    const std::size_t start = out.size();
    out.resize(start + size);
    auto* p = reinterpret_cast<uint8_t*>(out.data()) + start;
    chunks::store_tag(p, tag);
    chunks::write_be32(p + 4, uint32_t(size - 8));
    chunks::write_be32(p + 8, version);
    std::size_t at = head_size;
    for (std::size_t i = 0; i < text_count; ++i)
        at += chunks::string_chunk::write_framed(p + at, uint32_t(i), texts_[i]);
    return size;
}

void patch_info::swap_from(const patch_info& other) {
    patch_info copy(other);
    texts_.swap(copy.texts_);
}
