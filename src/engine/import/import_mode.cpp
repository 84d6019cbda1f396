#include "engine/import/import_mode.h"

bool decode_mode_word(int32_t word, int32_t key, import_mode& mode) {
    if (word == 0) return false;
    mode.chosen = false;
    mode.mode = import_layout::none;
    mode.xyz_first_velocity_loudest = false;
    mode.xyz_one_section_per_velocity = false;
    mode.multi_key_create_section = false;
    mode.chromatic_section_per_zone = false;
    mode.chromatic_key_filter = 0;
    mode.one_key_first_velocity_loudest = false;
    mode.one_key_create_sections = false;
    // Compared as unsigned, so a negative word names no layout either.
    const uint32_t w = uint32_t(word);
    const uint32_t layout = w & ~uint32_t(0xFF);
    switch (layout) {
    case 0x100:
        mode.xyz_first_velocity_loudest = w == 0x102 || w == 0x104;
        mode.xyz_one_section_per_velocity = w == 0x103 || w == 0x104;
        mode.mode = import_layout::xyz;
        break;
    case 0x200:
        mode.multi_key_create_section = w == 0x202;
        mode.mode = import_layout::multi_key;
        break;
    case 0x300:
        mode.chromatic_key = key;
        mode.chromatic_section_per_zone = (w & 0x2) != 0;
        mode.chromatic_key_filter = int32_t((w >> 4) & 0xF);
        mode.mode = import_layout::chromatic;
        break;
    case 0x400:
        mode.one_key_key = key;
        mode.one_key_first_velocity_loudest = w == 0x402 || w == 0x404;
        mode.one_key_create_sections = w == 0x403 || w == 0x404;
        mode.mode = import_layout::one_key;
        break;
    case 0x500:
        mode.mode = import_layout::quick;
        break;
    default:
        return false;
    }
    mode.chosen = true;
    return true;
}
