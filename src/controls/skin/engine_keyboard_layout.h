#pragma once
// The key image of the editor's lower keyboard, in the lower strip's bitmap (30): one picture
// per key state in columns side by side (an octave laid out by the key table, the last key's
// wider upper part and a marked picture of key 36 beside it), each column once for keys at
// rest and once, a keyboard's height lower, for held keys. The skin painter draws the picture
// to these tables and the construction gives the keyboard the same values, so they live here,
// once, below both.
#include <cstdint>

#include "gui/geometry.h"

namespace quendel::skin::engine_keyboard {

inline constexpr int32_t white_key_width = 15;
inline constexpr int32_t black_key_height = 58;
// The keyboard control's height; the held keys' row lies this many rows below the resting one.
inline constexpr int32_t key_height = 89;
// Upper widths of the twelve semitones from C (7 white keys' worth), then the image x of the
// last key's upper part, the image x of key 36 and the last key's upper width.
inline constexpr int32_t key_table[15] = {9, 9, 9, 9, 9, 9, 9, 8, 9, 7, 9, 9, 108, 135, 12};
inline constexpr int32_t last_key_image_x = key_table[12];
inline constexpr int32_t key_36_image_x = key_table[13];
inline constexpr int32_t last_key_upper_width = key_table[14];
// C#, D#, F#, G#, A#.
inline constexpr uint32_t black_key_mask = 0x54A;

// Where the picture starts in the bitmap, and the columns of the states inside it: none, in an
// audio zone (1), in a MIDI-file zone (2), a keyswitch (4), the current keyswitch (8), and the
// marked key, drawn over its state.
inline constexpr platform::gui::CPoint image_offset{1, 150};
inline constexpr int32_t column_plain = 0;
inline constexpr int32_t column_audio_zone = 160;
inline constexpr int32_t column_midi_zone = 320;
inline constexpr int32_t column_keyswitch = 480;
inline constexpr int32_t column_marked = 640;
inline constexpr int32_t column_current_keyswitch = 800;
inline constexpr int32_t columns[6] = {column_plain,  column_audio_zone, column_midi_zone,
                                       column_keyswitch, column_marked, column_current_keyswitch};
inline constexpr int32_t octave_width = 7 * white_key_width;
inline constexpr int32_t column_width = key_36_image_x + white_key_width;
inline constexpr int32_t image_width = column_current_keyswitch + column_width;
inline constexpr int32_t image_height = 2 * key_height;

constexpr bool is_black(int32_t key) { return ((black_key_mask >> (key % 12)) & 1u) != 0; }

// The column of a key's state bits: the highest bit set decides.
constexpr int32_t state_column(uint8_t state) {
    if (state & 8) return column_current_keyswitch;
    if (state & 4) return column_keyswitch;
    if (state & 2) return column_midi_zone;
    if (state & 1) return column_audio_zone;
    return column_plain;
}

} // namespace quendel::skin::engine_keyboard
