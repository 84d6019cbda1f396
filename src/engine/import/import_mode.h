#pragma once
// How imported audio files are laid out, and the mode words that callers choose a layout with.
// The audio import dialog of the plug-in shell fills the same record.
#include <cstdint>

// All zero at first. The import fills it from a mode word or from the audio import dialog.
struct import_mode {
    int32_t file_count = 0;
    bool chosen = false;
    void* reserved = nullptr;
    // 0 none or cancelled, 1 X-Y-Z, 2 multi key, 3 chromatic, 4 one key, 5 quick import.
    int32_t mode = 0;
    bool xyz_first_velocity_loudest = false;
    bool xyz_one_section_per_velocity = false;
    bool multi_key_create_section = false;
    int32_t chromatic_key = 0;
    bool chromatic_section_per_zone = false;
    // 1 white keys only, 2 black keys only, anything else all keys.
    int32_t chromatic_key_filter = 0;
    int32_t one_key_key = 0;
    bool one_key_first_velocity_loudest = false;
    bool one_key_create_sections = false;
};

namespace import_layout {
inline constexpr int32_t none = 0;
inline constexpr int32_t xyz = 1;
inline constexpr int32_t multi_key = 2;
inline constexpr int32_t chromatic = 3;
inline constexpr int32_t one_key = 4;
inline constexpr int32_t quick = 5;
} // namespace import_layout

// A non-zero mode word: clears chosen, then sets the layout the word names with its options
// (the key value goes to the chromatic start key or the one key); the options it does not
// name are cleared. The low 8 bits are the options; a word with bits set above 0x5FF, or
// whose layout byte is not 1 to 5, names no layout and leaves mode at 0. Word 0 (the
// dialog's) changes nothing here. True when a layout was chosen.
bool decode_mode_word(int32_t word, int32_t key, import_mode& mode);
