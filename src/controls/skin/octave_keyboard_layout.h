#pragma once
// Where the keyboard strip reads its octave pictures in its bitmap: one octave per zoom at its
// origin (an upper part of 16 rows over a lower part of 12), the columns of each key's upper
// and lower part, and the rows of the marker parts that cover the selected zone's root key.
// The skin painter draws the octave-keyboard picture to exactly these tables and the strip
// draws from them, so they live here, once, below both. All at a key width of 10 pixels.
#include <cstdint>

#include "gui/geometry.h"

namespace quendel::skin::octave_keyboard {

inline constexpr int32_t zoom_count = 4;
inline constexpr int32_t upper_height = 16;
inline constexpr int32_t lower_height = 12;
// C#, D#, F#, G#, A#.
inline constexpr uint32_t black_key_mask = 0x54A;

inline constexpr platform::gui::CPoint octave_origin[zoom_count] = {{1, 1}, {122, 1}, {363, 1}, {1, 30}};
inline constexpr int32_t upper_marker_row[zoom_count] = {61, 61, 61, 90};
inline constexpr int32_t lower_marker_row[zoom_count] = {77, 77, 77, 106};

// The upper part of key k spans upper[zoom][k]..upper[zoom][k + 1]; the lower part of a white
// key lower[zoom][k]..lower[zoom][k + 1] (a black key has none: its two bounds are equal).
inline constexpr int32_t upper_bounds[zoom_count][13] = {
    {1, 11, 20, 31, 40, 51, 61, 70, 81, 90, 101, 110, 121},
    {122, 142, 161, 182, 201, 222, 242, 261, 282, 301, 322, 341, 362},
    {363, 403, 442, 483, 522, 563, 603, 642, 683, 722, 763, 802, 843},
    {1, 81, 160, 241, 320, 401, 481, 560, 641, 720, 801, 880, 961},
};
inline constexpr int32_t lower_bounds[zoom_count][13] = {
    {1, 16, 16, 36, 36, 51, 66, 66, 86, 86, 106, 106, 121},
    {122, 152, 152, 192, 192, 222, 252, 252, 292, 292, 332, 332, 362},
    {363, 423, 423, 503, 503, 563, 623, 623, 703, 703, 783, 783, 843},
    {1, 121, 121, 281, 281, 401, 521, 521, 681, 681, 841, 841, 961},
};

constexpr bool is_black(int32_t key) { return ((black_key_mask >> (key % 12)) & 1u) != 0; }

// The picture's extent: every octave and marker part lies inside width x height from (0, 0).
constexpr int32_t layout_width() {
    int32_t w = 0;
    for (int32_t z = 0; z < zoom_count; ++z) w = upper_bounds[z][12] > w ? upper_bounds[z][12] : w;
    return w;
}
constexpr int32_t layout_height() {
    int32_t h = 0;
    for (int32_t z = 0; z < zoom_count; ++z) {
        const int32_t octave = int32_t(octave_origin[z].y) + upper_height + lower_height;
        const int32_t marker = lower_marker_row[z] + lower_height;
        h = octave > h ? octave : h;
        h = marker > h ? marker : h;
    }
    return h;
}

} // namespace quendel::skin::octave_keyboard
