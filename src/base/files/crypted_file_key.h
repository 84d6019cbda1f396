#pragma once
// The one key of our scrambled resource files (model lists, tuning files, layer pictures, the
// layer browser's setup), used by whoever reads or writes them. Scrambling only keeps the
// files from being read at a glance: the key ships with the program and protects nothing.
// The bytes are documented in docs/formats.md; changing them makes every such file unreadable.
#include <string>

namespace cryption {

inline constexpr unsigned char resource_file_key_bytes[] = {
    0x25, 0x8b, 0xdb, 0x74, 0xed, 0x1e, 0x8e, 0xdc, 0xf9, 0x47, 0x98, 0x91, 0xaa, 0x56, 0x30, 0x0d,
    0x8b, 0x6c, 0x59, 0x90, 0x93, 0xf7, 0x9b, 0xa6, 0xa3, 0xd3, 0x70, 0xa6, 0xc7, 0x55, 0xd8, 0x35,
};

inline std::string resource_file_key() {
    return std::string(reinterpret_cast<const char*>(resource_file_key_bytes),
                       sizeof resource_file_key_bytes);
}

} // namespace cryption
