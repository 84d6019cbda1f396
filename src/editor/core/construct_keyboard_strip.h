#pragma once
// The lower strip's controls as the area builds them (construct_keyboard_strip.cpp): the keyboard
// with its scroll bar, the pitch-bend and modulation wheels, and the top-left panel's switch
// between the two window heights. Public so that the skin's checks can read which picture each
// control draws from where.
#include <cstdint>

#include "editor/core/construction_families.h"

namespace VST::quendel::keyboard_strip {

inline constexpr uint32_t strip_bitmap = 30;

// The window-height switch in the top-left panel: off and on, 15 rows apart.
inline constexpr int32_t height_switch_tag = -659;
inline constexpr CRect height_switch_rect{158, 6, 192, 21};
inline constexpr picture height_switch_look{2, {1, 214}};
inline constexpr int32_t height_switch_image_height = 15;
// Acts on the click.
inline constexpr uint32_t height_switch_style = 0x4000000;

// The keyboard: its key image in the strip's bitmap, scrolled so that it opens near the middle
// of the 128 keys.
inline constexpr int32_t keyboard_entry = 660;
inline constexpr CRect keyboard_rect{94, 11, 873, 100};
inline constexpr int32_t keyboard_scroll = 180;

// The wheels: 75 frames of 56 rows, dragged up and down; the pitch-bend wheel springs back to
// its middle at the release, the modulation wheel stays.
struct wheel_row {
    int32_t tag;
    CRect rect;
    uint32_t style;
    float default_value;
};
inline constexpr uint32_t wheel_bitmap = 27;
inline constexpr int32_t wheel_frames = 75;
inline constexpr int32_t wheel_frame_height = 56;
inline constexpr wheel_row pitch_wheel{-661, {28, 30, 40, 86}, 0x10400000, 0.5f};
inline constexpr wheel_row modulation_wheel{-662, {57, 30, 69, 86}, 0x400000, 0.0f};

// The keyboard's scroll bar: positions 0 to 1125, 780 to a page; the handle's three pieces of
// 7 x 9 stacked from (417, 23) of bitmap 2.
inline constexpr int32_t scroll_bar_tag = -669;
inline constexpr CRect scroll_bar_rect{94, 105, 873, 114};
inline constexpr CPoint scroll_bar_ground{94, 105};
inline constexpr picture scroll_handle{2, {417, 23}};
inline constexpr int32_t scroll_handle_width = 7;
inline constexpr int32_t scroll_handle_height = 9;
inline constexpr int64_t scroll_end = 1125;
inline constexpr int64_t scroll_page = 780;
inline constexpr float scroll_bar_value = 20.0f / 127.0f;

} // namespace VST::quendel::keyboard_strip
