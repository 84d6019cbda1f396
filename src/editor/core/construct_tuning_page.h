#pragma once
// The tuning page's tables, one row per control in the order the area builds
// them (construct_tuning_page.cpp). Public so that the skin's checks can read which picture
// each control draws from where.
#include <cstdint>
#include <span>

#include "editor/core/construct_left_column.h"

namespace VST::quendel::tuning_page {

using left_column::button_row;
using left_column::colour_ref;

// Whose model a menu of the page pops up: one built now, or one of a subsystem that has not
// landed (the control is built without a menu and shows its caption).
enum class tuning_menu { pending_presets_strip, pending_presets_title, root_key, pending_direction };

struct tuning_menu_row {
    int32_t tag;
    container_id into;
    CRect rect;
    picture background;
    picture hover;  // the pressed look, its bitmap drawn while the menu is open
    uint32_t style;
    colour_ref text;
    colour_ref hover_text;
    CPoint text_offset;
    int32_t align;
    const char* caption;
    tuning_menu model;
    CRect text_rect;
};

// The two step lists of cent values, each beside its key scale.
struct step_list_row {
    int32_t tag;
    int32_t list;
    CRect rect;
    int32_t scale_entry;
    CRect scale_rect;
};

// The covers over the page's upper row and its lists, drawn from below the page's picture.
struct cover_row {
    int32_t entry;
    CRect rect;
    CPoint picture_at;
};

std::span<const tuning_menu_row> menus();
std::span<const button_row> buttons();
std::span<const step_list_row> step_lists();
std::span<const cover_row> covers();

inline constexpr uint32_t page_bitmap = 41;
inline constexpr uint32_t sheet_bitmap = 42;
inline constexpr uint32_t cell_bitmap = 8;

// -377: steps per octave, 1 to 24 (value x 23 + 1), 12 at its default.
inline constexpr int32_t steps_tag = -377;
inline constexpr CRect steps_rect{215, 36, 256, 48};
inline constexpr CPoint cell_look{113, 1};
inline constexpr CPoint cell_edit_look{27, 120};
inline constexpr float steps_default = 11.0f / 23.0f;

// The step lists' rows: 24 of 15 pixels, 5 apart; the scales name a key every 20 pixels.
inline constexpr int32_t list_rows = 24;
inline constexpr int32_t list_row_height = 15;
inline constexpr int32_t list_row_gap = 5;
inline constexpr int32_t scale_row_height = 20;

} // namespace VST::quendel::tuning_page
