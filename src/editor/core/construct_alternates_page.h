#pragma once
// Page 3's tables, one row per control in the order the area builds them
// (construct_alternates_page.cpp): the alternates editor above, the legato editor below. They
// are public so that the skin's checks can read which picture each control draws from where,
// and so that the late additions to the legato editor are made as its own rows are.
#include <cstdint>
#include <optional>
#include <span>

#include "editor/core/construct_left_column.h"
#include "editor/core/construction_families.h"

namespace VST::quendel::alternates_page {

using left_column::display_range;

// The page's picture and the sheet its controls draw their other looks from.
inline constexpr uint32_t page_bitmap = 7;
inline constexpr uint32_t sheet_bitmap = 8;
// The value displays' look while typed into, and their two looks while dragged or pointed at.
inline constexpr CPoint display_edit_look{27, 120};
inline constexpr CPoint display_second_look{113, 1};
// The key menus' pressed look, and the section choices'.
inline constexpr CPoint key_pressed_look{113, 1};
inline constexpr CPoint section_pressed_look{27, 32};

struct display_row {
    int32_t tag;
    CRect rect;
    CPoint text_offset;
    display_range range;
    VST::Controls::string_convert formatter;
    float default_value;
    // The point of the page's picture it draws; the rectangle's corner unless given.
    std::optional<CPoint> background_at = std::nullopt;
    bool hidden = false;
};

enum class key_menu {
    alternate_bottom,
    alternate_top,
    alternate_counter_bottom,
    alternate_counter_top,
    legato_bottom,
    legato_top,
    legato_ghost,
};

struct key_menu_row {
    int32_t tag;
    CRect rect;
    key_menu menu;
    CPoint text_offset;
    bool drag_stepping;
};

// A section target of the selected legato entry (choice 4: the section the entry belongs to,
// or the whole layer), chosen from its own menu; "unused" until the first update.
struct section_choice_row {
    int32_t tag;
    CRect rect;
    CPoint background_at;
    int32_t choice;
    bool hidden = false;
};

// An automation button of the page: on/off or kick, its state strip in the sheet.
struct automation_button_row {
    int32_t tag;
    CRect rect;
    bool kick;
    CPoint strip_at;
    automation_target target;
};

// The options buttons of the two editors, each over its menu.
struct options_button_row {
    int32_t tag;
    CRect rect;
};

// The step lists and the position markers beside them.
struct step_list_row {
    int32_t tag;
    CRect rect;
    int32_t index;
};
struct marker_row {
    int32_t entry;
    CRect rect;
    int32_t index;
};
inline constexpr CPoint step_row_look{27, 48};
inline constexpr CPoint step_highlight_look{27, 68};
inline constexpr int32_t step_row_height = 20;
inline constexpr CPoint marker_column_look{1, 1};
inline constexpr CPoint marker_look{14, 1};
inline constexpr int32_t marker_width = 12;

// The two name fields, each over its well of the page with its edit look in the sheet.
struct name_field_row {
    int32_t tag;
    CRect rect;
    CPoint edit_look;
};

// The list button of page 3, at the section page's list button's place, from bitmap 2.
inline constexpr CRect list_button_rect{522, 4, 568, 19};
inline constexpr CPoint list_button_look{1, 95};
inline constexpr int32_t list_button_image_height = 15;

std::span<const display_row> displays();
std::span<const key_menu_row> key_menus();
std::span<const section_choice_row> section_choices();
std::span<const automation_button_row> automation_buttons();
std::span<const options_button_row> options_buttons();
std::span<const step_list_row> step_lists();
std::span<const marker_row> markers();
std::span<const name_field_row> name_fields();

// A row's control, made and placed at its entry in page 3 as the page's own are.
void make_display(construction_plan& plan, const display_row& row);
void make_section_choice(construction_plan& plan, const section_choice_row& row);

} // namespace VST::quendel::alternates_page
