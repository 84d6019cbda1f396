#pragma once
// The mapping browser panel's tables (the zone page's left panel of audio files), one row
// per control in the order the area builds them (construct_mapping_browser.cpp).
// Public so that the skin's checks can read which picture each control draws from where.
#include <cstdint>
#include <span>

#include "editor/core/construct_left_column.h"

namespace VST::quendel::mapping_browser {

using left_column::button_row;
using left_column::colour_ref;

enum class panel_menu_model { import_menu, audio_browser_key, display_mode };

struct panel_menu_row {
    int32_t tag;
    CRect rect;
    picture normal;
    uint32_t pressed_bitmap;  // 0: none
    CPoint pressed_look;
    CPoint hover_look;
    CPoint disabled_look;
    uint32_t style;
    colour_ref text;
    colour_ref hover_text;
    CPoint text_offset;
    int32_t align;
    panel_menu_model model;
    const char* caption;
    bool drag_stepping;
    int32_t step_pixels;
};

// Folder up, top, import, the browser option and refresh.
std::span<const button_row> buttons();
// The mapping model, the key and the display options.
std::span<const panel_menu_row> menus();

inline constexpr uint32_t panel_bitmap = 86;
inline constexpr uint32_t sheet_bitmap = 85;

// -396: the current folder of the panel's audio browser.
inline constexpr int32_t folder_tag = -396;
inline constexpr CRect folder_rect{7, 18, 315, 30};
inline constexpr CPoint folder_edit_look{0, 820};
inline constexpr uint32_t folder_edit_bitmap = 37;

// 398: the panel's file list, and -531 its vertical scroll bar.
inline constexpr int32_t list_entry = 398;
inline constexpr CRect list_rect{7, 32, 305, 532};
inline constexpr int32_t scroll_bar_tag = -531;
inline constexpr CRect scroll_bar_rect{305, 33, 314, 532};

} // namespace VST::quendel::mapping_browser
