#pragma once
// The 'dfxm' chunk every effect module is stored in. Offsets count from the tag (the 8-byte
// header included); all words are big-endian, floats as their 32-bit patterns:
//
//    0 tag 'dfxm'        4 chunk size - 8     8 container version 1000   12 type id
//   16 state version    20 id                24 instance-name length    28 name (64 bytes)
//   92 flags word       96 the type's parameter words up to the end of its fixed record
//   record end: a 'strn' chunk with the preset URL (leading word 0)
//
// The fixed record's length belongs to the type (160 bytes for most). Writers zero the whole
// buffer first; readers take a chunk only when its fixed record is all there.
#include <cstdint>
#include <optional>
#include <string>

#include "base/chunks/byte_order.h"
#include "base/chunks/chunk.h"

namespace dsp::sampler {

inline constexpr uint32_t dfxm_tag = chunks::make_tag("dfxm");
inline constexpr uint32_t fx_container_version = 1000;

namespace dfxm {
inline constexpr uint32_t size_offset = 4;
inline constexpr uint32_t container_version_offset = 8;
inline constexpr uint32_t type_id_offset = 12;
inline constexpr uint32_t state_version_offset = 16;
inline constexpr uint32_t id_offset = 20;
inline constexpr uint32_t name_length_offset = 24;
inline constexpr uint32_t name_offset = 28;
inline constexpr uint32_t name_capacity = 64;
inline constexpr uint32_t flags_offset = 92;
inline constexpr uint32_t parameters_offset = 96;
// The identity part every record has; no type's record is shorter.
inline constexpr uint32_t identity_size = 96;
// The name limit of a type id that no type has.
inline constexpr uint32_t default_name_limit = 63;

// Words at an offset of the whole chunk.
inline void put_word(uint8_t* chunk, uint32_t offset, uint32_t value) noexcept { chunks::write_be32(chunk + offset, value); }
inline void put_int(uint8_t* chunk, uint32_t offset, int32_t value) noexcept { put_word(chunk, offset, uint32_t(value)); }
void put_float(uint8_t* chunk, uint32_t offset, float value) noexcept;
} // namespace dfxm

// The words of a 'dfxm' chunk's header that decide how it is read, as far as the chunk holds
// them; what is missing reads as 0.
struct fx_chunk_header {
    uint32_t container_version = 0;
    int32_t type_id = 0;
    int32_t state_version = 0;
    bool is_dfxm = false;
    bool has_identity = false; // the 96 bytes up to and including the flags word are there
};
fx_chunk_header peek_fx_chunk(const chunks::chunk& chunk) noexcept;

// A 'dfxm' chunk taken apart by a type's factory.
class fx_chunk_reader {
public:
    enum class result { ok, not_dfxm, too_short, newer_version };

    // Checks tag, length (the fixed record of record_size bytes must be whole) and state
    // version (refused above highest_state_version); then takes identity and preset URL.
    // Layer modules keep the same header under their own tag. The sub-chunks holding the
    // preset URL are looked for from sub_chunk_offset (an offset of the whole chunk), or from the
    // end of the fixed record when it is 0; an offset past the chunk finds none.
    static result read(const chunks::chunk& chunk, uint32_t record_size, int32_t highest_state_version,
                       std::optional<fx_chunk_reader>& out, uint32_t tag = dfxm_tag, uint64_t sub_chunk_offset = 0);

    int32_t get_type_id() const noexcept { return int32_t(word(dfxm::type_id_offset)); }
    int32_t get_state_version() const noexcept { return int32_t(word(dfxm::state_version_offset)); }
    int32_t get_id() const noexcept { return int32_t(word(dfxm::id_offset)); }
    uint32_t get_flags() const noexcept { return word(dfxm::flags_offset); }
    // The stored name; a stored length past the 64 bytes of the field reads as 64.
    const std::string& get_name() const noexcept { return name_; }
    const std::string& get_preset_url() const noexcept { return preset_url_; }

    // Parameter words at offsets of the whole chunk, inside the fixed record.
    uint32_t word(uint32_t offset) const noexcept { return chunks::read_be32(payload() + offset - 8); }
    int32_t int_at(uint32_t offset) const noexcept { return int32_t(word(offset)); }
    float float_at(uint32_t offset) const noexcept;
    // The whole chunk's size, header included.
    uint64_t get_chunk_size() const noexcept { return chunk_.get_size() + 8; }
    // length bytes from an offset of the whole chunk as text; empty unless all of them are there.
    std::string text_at(uint64_t offset, uint64_t length) const;

private:
    explicit fx_chunk_reader(const chunks::chunk& chunk) : chunk_(chunk) {}
    const uint8_t* payload() const noexcept { return chunk_.get_bytes(); }

    chunks::chunk chunk_;
    std::string name_;
    std::string preset_url_;
};

} // namespace dsp::sampler
