#include "fx/core/fx_chunk.h"

#include <bit>

#include "base/chunks/chunk_input_stream.h"

namespace dsp::sampler {

namespace {
// Offsets of the whole chunk, in the payload that a chunks::chunk holds.
constexpr uint32_t header = uint32_t(chunks::raw_chunk_header::header_size);
} // namespace

void dfxm::put_float(uint8_t* chunk, uint32_t offset, float value) noexcept {
    put_word(chunk, offset, std::bit_cast<uint32_t>(value));
}

fx_chunk_header peek_fx_chunk(const chunks::chunk& chunk) noexcept {
    fx_chunk_header h;
    h.is_dfxm = chunk.get_tag() == dfxm_tag;
    const uint8_t* p = chunk.get_bytes();
    const uint64_t size = chunk.get_size();
    auto word_at = [&](uint32_t offset) -> uint32_t {
        return size >= offset - header + 4 ? chunks::read_be32(p + offset - header) : 0;
    };
    h.container_version = word_at(dfxm::container_version_offset);
    h.type_id = int32_t(word_at(dfxm::type_id_offset));
    h.state_version = int32_t(word_at(dfxm::state_version_offset));
    h.has_identity = size >= dfxm::identity_size - header;
    return h;
}

float fx_chunk_reader::float_at(uint32_t offset) const noexcept { return std::bit_cast<float>(word(offset)); }

std::string fx_chunk_reader::text_at(uint64_t offset, uint64_t length) const {
    if (offset < header || offset - header > chunk_.get_size() || length > chunk_.get_size() - (offset - header))
        return {};
    return std::string(reinterpret_cast<const char*>(payload() + (offset - header)), length);
}

fx_chunk_reader::result fx_chunk_reader::read(const chunks::chunk& chunk, uint32_t record_size,
                                              int32_t highest_state_version, std::optional<fx_chunk_reader>& out,
                                              uint32_t tag, uint64_t sub_chunk_offset) {
    out.reset();
    if (chunk.get_tag() != tag) return result::not_dfxm;
    if (record_size < dfxm::identity_size) record_size = dfxm::identity_size;
    const uint64_t fixed = record_size - header;
    if (chunk.get_size() < fixed) return result::too_short;

    fx_chunk_reader r(chunk);
    if (r.get_state_version() > highest_state_version) return result::newer_version;

    uint32_t length = r.word(dfxm::name_length_offset);
    if (length > dfxm::name_capacity) length = dfxm::name_capacity;
    r.name_.assign(reinterpret_cast<const char*>(r.payload() + dfxm::name_offset - header), length);

    // The sub-chunks behind the fixed record (or from where the type says), as long as whole
    // ones follow.
    uint64_t walk = fixed;
    if (sub_chunk_offset != 0) walk = sub_chunk_offset < header ? chunk.get_size() : sub_chunk_offset - header;
    const uint64_t rest = walk < chunk.get_size() ? chunk.get_size() - walk : 0;
    if (rest >= chunks::raw_chunk_header::header_size) {
        chunks::chunk_parser parser(new memory::child_data_reference(chunk.get_data(), walk, rest));
        for (auto it = parser.begin(); !it.at_end(); ++it) {
            if (it->get_tag() != chunks::string_chunk::tag) continue;
            if (it->get_size() < 8 || chunks::read_be32(it->get_bytes() + 4) > it->get_size() - 8) continue;
            const chunks::string_chunk text(*it);
            if (text.get_leading_word() == 0 && !text.get_text_view().empty()) r.preset_url_ = text.get_text();
        }
    }
    out.emplace(std::move(r));
    return result::ok;
}

} // namespace dsp::sampler
