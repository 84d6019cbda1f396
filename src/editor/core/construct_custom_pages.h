#pragma once
// Page 0's custom control pages as the area builds them (construct_custom_pages.cpp): eight
// pages of eight knobs and eight buttons, each with its name above it and each knob with its
// value below, all pages in the same places of the page-0 container, one shown at a time; the
// page menu and the preset menu of the layer's custom-control automation. The index map is
// what the controller relies on (a name's tag names the custom control an edit renames, the
// page switch walks the entry ranges), so it is public, with the places and pictures, for the
// checks.
#include <array>
#include <cstdint>

#include "editor/core/construction_families.h"

namespace VST::quendel::custom_pages {

inline constexpr int32_t page_count = 8;
inline constexpr int32_t columns = 8;
inline constexpr int32_t entries_per_page = 40;
inline constexpr int32_t column_step = 70;
// The first table entry of each page: entries B to B + 39, tags -B to -(B + 39).
inline constexpr std::array<int32_t, page_count> page_bases{610, 670, 710, 750, 830, 870, 910, 950};

// The five rows of a page, top to bottom.
enum class row_kind { knob_label, knob, display, button_label, button };
inline constexpr std::array<row_kind, 5> all_rows{row_kind::knob_label, row_kind::knob, row_kind::display,
                                                  row_kind::button_label, row_kind::button};

// Page p and column k counted from 0. The knobs of page p are custom controls 16p to 16p + 7,
// its buttons 16p + 8 to 16p + 15; a name shows the custom control of the control below it.
int32_t custom_control_of(int32_t page, row_kind row, int32_t column);
// The table entry (the negated tag): in blocks of eight, column 0 first, in the order of the
// rows above, except on page 1, whose value displays come last.
int32_t entry_of(int32_t page, row_kind row, int32_t column);
// Where the control of the row and column lies in the page-0 container, on every page.
CRect rect_of(row_kind row, int32_t column);
// The page whose entries hold the entry, or -1.
int32_t page_of_entry(int32_t entry);

// The knobs: strip 122 of 53 frames of 40 rows, its eight colour columns 40 pixels apart.
inline constexpr uint32_t knob_strip = 122;
inline constexpr int32_t knob_frames = 53;
inline constexpr int32_t knob_frame_height = 40;
inline constexpr int32_t knob_column_width = 40;
// The buttons: bitmap 121, state images 19 rows apart, eight colour columns 55 pixels apart.
inline constexpr uint32_t button_bitmap = 121;
inline constexpr int32_t button_image_height = 19;
inline constexpr int32_t button_column_width = 55;
// The names draw the page's own picture under them, and bitmap 37's while typed into; the
// value displays bitmap 8's while pointed at or typed into.
inline constexpr uint32_t page_bitmap = 28;
inline constexpr picture name_selection{37, {0, 820}};
inline constexpr picture display_selection{8, {120, 1}};
inline constexpr int32_t name_length = 128;

// The page menu and the automation preset menu.
inline constexpr int32_t page_menu_tag = -790;
inline constexpr CRect page_menu_rect{141, 181, 209, 202};
inline constexpr CPoint page_menu_look{138, 180};
inline constexpr CPoint page_menu_pressed_look{138, 201};
inline constexpr int32_t preset_menu_tag = -650;
inline constexpr CRect preset_menu_rect{353, 181, 560, 202};
inline constexpr CPoint preset_menu_look{1, 350};
inline constexpr CPoint preset_menu_pressed_look{1, 371};

} // namespace VST::quendel::custom_pages
