#pragma once
// The patch files' own chunk tags, versions and messages, and the key that scrambles layer
// chunks. Every patch chunk is a 4-character tag, a big-endian payload size and a version word
// (1000 and up) first in the payload; a reader refuses a version above its own with the
// chunk's "newer version needed!" message. Layouts in docs/formats.md.
#include <array>
#include <cstddef>
#include <cstdint>

#include "base/chunks/chunk.h"

namespace patch_files {

inline constexpr uint32_t project_tag = chunks::make_tag("prjt");
inline constexpr uint32_t project_info_tag = chunks::make_tag("pjti");
inline constexpr uint32_t layer_set_tag = chunks::make_tag("mltc");
inline constexpr uint32_t layer_set_info_tag = chunks::make_tag("mlti");
inline constexpr uint32_t layer_tag = chunks::make_tag("lyrc");
inline constexpr uint32_t layer_info_tag = chunks::make_tag("lyri");
// The library product a layer belongs to and the version of the product's updates it has had.
inline constexpr uint32_t layer_product_tag = chunks::make_tag("lypu");
// Inside "lyri": the mapping page's view options and where the layer's samples are read from.
inline constexpr uint32_t layer_view_tag = chunks::make_tag("lyvw");
inline constexpr uint32_t section_file_tag = chunks::make_tag("sctf");
inline constexpr uint32_t section_tag = chunks::make_tag("sect");
inline constexpr uint32_t alternate_tag = chunks::make_tag("altn");
inline constexpr uint32_t mixer_tag = chunks::make_tag("mxer");

inline constexpr uint32_t project_version = 1212;
inline constexpr uint32_t project_info_version = 1000;
inline constexpr uint32_t layer_set_version = 1000;
// Layer-set info chunks above this come from a newer program.
inline constexpr uint32_t layer_set_info_version = 1002;
inline constexpr uint32_t layer_version = 1212;
inline constexpr uint32_t layer_info_version = 1000;
inline constexpr uint32_t layer_product_version = 1000;
inline constexpr uint32_t layer_view_version = 1000;
inline constexpr uint32_t section_file_version = 1000;
inline constexpr uint32_t section_version = 1000;
inline constexpr uint32_t alternate_version = 1000;

// A project file of this version or older renumbers its layers when it is read.
inline constexpr uint32_t project_renumber_version = 999;
// Effect automation items of layers and projects of this version or older come from before
// some effect parameters changed their control taper, and are converted when they are read.
inline constexpr uint32_t old_effect_items_version = 1211;
// The version this program wrote its layers and projects with before it wrote 1212: their
// items are already in today's tapers. It cannot be told from a file of the older program's
// first version, which is read as this program's.
inline constexpr uint32_t first_written_version = 1000;

// Whether the effect items of a layer or project file of this version are converted.
constexpr bool has_old_effect_items(uint32_t version) noexcept {
    return version <= old_effect_items_version && version != first_written_version;
}
static_assert(!has_old_effect_items(layer_version) && !has_old_effect_items(project_version),
              "what this program writes is never converted again");

// The placeholder text a layer set's info once held; read back as no text.
inline constexpr const char* layer_set_placeholder = "click here to enter your layer set info text...";

// ---- scrambling of layer chunks ------------------------------------------------------------------
// A layer chunk's bytes from offset 8 (its whole payload) are XORed with this key, repeated. It
// only keeps layer files from being read at a glance: it ships with the program and protects
// nothing. The key is the byte sequence of a 32-bit xorshift generator from a fixed seed,
// documented in docs/formats.md; changing it makes every stored layer unreadable.
inline constexpr std::size_t layer_key_size = 510;

constexpr std::array<uint8_t, layer_key_size> make_layer_key() noexcept {
    std::array<uint8_t, layer_key_size> key{};
    uint32_t x = 0x4F424C31u; // "OBL1"
    for (auto& byte : key) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        byte = uint8_t(x >> 24);
    }
    return key;
}
inline constexpr std::array<uint8_t, layer_key_size> layer_key = make_layer_key();

// XORs count bytes that lie at payload offset `offset` onwards; applying it twice restores them.
inline void scramble_layer_bytes(uint8_t* bytes, std::size_t count, std::size_t offset = 0) noexcept {
    for (std::size_t i = 0; i < count; ++i) bytes[i] ^= layer_key[(offset + i) % layer_key_size];
}

// ---- the Saro form of layer chunks -------------------------------------------------------------
// A layer in the Saro form is the same "lyrc" chunk with its payload not scrambled. Every layer
// payload begins with its version word and then its values chunk "lyrf"; scrambled, that tag
// never reads as itself, since the key's bytes 4 to 7 are not all zero. So the stored bytes
// tell the form, wherever the chunk lies (a file, a layer set, a project, a host's state).
inline constexpr uint32_t layer_values_tag = chunks::make_tag("lyrf");
static_assert((layer_key[4] | layer_key[5] | layer_key[6] | layer_key[7]) != 0, "a scrambled payload could read as plain");

inline bool is_saro_form(const uint8_t* payload, std::size_t size) noexcept {
    return size >= 8 && chunks::load_tag(payload + 4) == layer_values_tag;
}

} // namespace patch_files
