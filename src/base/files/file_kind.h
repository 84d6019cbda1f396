#pragma once
// A file's kind told from its first bytes, before a reader is chosen for it.
#include <array>
#include <bit>
#include <cstdint>

#include "base/files/file.h"

namespace files {

enum file_kind : int32_t {
    file_kind_unknown = 0,
    file_kind_wave = 1,      // "RIFF" with "WAVE" at byte 8
    file_kind_aiff = 2,      // "FORM" with "AIFF" or "AIFC" at byte 8
    file_kind_midi = 3,      // "MThd"
    file_kind_project = 4,   // "prjt"
    file_kind_layer_set = 5, // "mltc"
    file_kind_layer = 6,     // "lyrc"
    file_kind_section = 7,   // "sctf"
    file_kind_preset = 8,    // "dsmd" (layer module), "srcf" (mixer) or "dfxm" (effect module)
    file_kind_qwsi = 9,      // "qwsi", a sample package
    file_kind_qwif = 10,     // "qwcf" with "qwif" at byte 12, an image package
    file_kind_ogg = 11,      // "OggS"
};

// The 32-bit value whose four bytes in memory are the four characters.
constexpr uint32_t four_char_code(const char (&text)[5]) noexcept {
    return std::bit_cast<uint32_t>(std::array<char, 4>{text[0], text[1], text[2], text[3]});
}

// The file's first four bytes are the code's characters (a file under 8 bytes never is). The
// position is 0 afterwards.
bool check_file_signature(file& source, uint32_t code);

// The file's kind; file_kind_unknown for files under 12 bytes and for anything not listed.
// The position is 0 afterwards.
int32_t get_file_type(file& source);

} // namespace files
