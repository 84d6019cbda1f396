#pragma once
// The zone page's tables, one row per control in the order the area builds them
// (construct_zone_page.cpp), and the further controls that the same run adds to pages 1 and 3
// and to the left lists of pages 2 and 3. Public so that the skin's checks can read which
// picture each control draws from where.
#include <cstdint>
#include <optional>
#include <span>

#include "editor/core/construct_left_column.h"

namespace VST::quendel::zone_page {

using left_column::button_row;
using left_column::colour_ref;
using left_column::display_range;

// The zoom buttons: kick buttons of bitmap 21, each image 9 rows high over its pressed image.
struct zoom_row {
    int32_t tag;
    CRect rect;
    CPoint first_image;
};

// The selected zones' root, lowest and highest key.
enum class zone_key { root, low, high };
struct key_row {
    int32_t tag;
    CRect rect;
    zone_key key;
};

// The relative range of a zone display, used while several zones are selected: scale, offset,
// steps and step origin.
struct relative_range {
    double scale, offset, steps, origin;
};

struct zone_display_row {
    int32_t tag;
    CRect rect;
    display_range range;
    VST::Controls::string_convert formatter;
    relative_range relative;
    VST::Controls::string_convert relative_formatter;
    CPoint text_offset;
    int32_t align;
    std::optional<float> default_value;
};

// The zone map's scroll bars: dynamic sliders of keys (horizontal) and velocities (vertical).
struct scroll_row {
    int32_t tag;
    CRect rect;
    uint32_t style;  // 1 horizontal, 2 vertical
    CPoint handle;   // the handle's three pieces in bitmap 2, stacked downward
    int64_t first, end, span, position;
    int32_t cap_width, cap_height;
};

std::span<const zoom_row> zoom_buttons();
std::span<const key_row> key_controls();
std::span<const zone_display_row> zone_displays();
std::span<const scroll_row> scroll_bars();
// The zone switches -58 to -60 and -288; then the further switches and buttons elsewhere.
std::span<const button_row> switches();
std::span<const button_row> further_buttons();

// The pictures of the rows above that every zone display and key control shares.
inline constexpr uint32_t page_bitmap = 18;
inline constexpr uint32_t sheet_bitmap = 21;
inline constexpr uint32_t handle_bitmap = 2;
inline constexpr CPoint display_edit_look{0, 56};
inline constexpr CPoint display_alternate_look{0, 97};
inline constexpr CPoint key_pressed_look{0, 56};

// The zone map.
inline constexpr CRect zone_map_rect{0, 292, 561, 549};

// The section menu, the section name field and the playback-mode menu.
inline constexpr CRect section_menu_rect{5, 228, 82, 243};
inline constexpr CRect section_name_rect{95, 229, 420, 242};
inline constexpr CPoint section_name_edit_look{1, 232};
inline constexpr CRect playback_rect{517, 251, 566, 261};
inline constexpr CPoint playback_look{290, 1};
inline constexpr CPoint playback_pressed_look{290, 11};
inline constexpr CPoint playback_hover_look{290, 21};

// The keyboard strip along the page's foot, drawn from its octave pictures in bitmap 22.
inline constexpr int32_t keyboard_entry = 284;
inline constexpr CRect keyboard_rect{0, 551, 561, 579};
inline constexpr uint32_t keyboard_bitmap = 22;
inline constexpr int32_t keyboard_key_width = 10;

// The section list in the left list of page 2: the rows inside their scrolling frame.
inline constexpr int32_t section_list_entry = 310;
inline constexpr CRect section_rows_rect{0, 0, 298, 544};
inline constexpr CRect section_frame_rect{7, 18, 314, 562};
inline constexpr uint32_t section_frame_bitmap = 25;
inline constexpr CPoint section_frame_look{7, 96};
inline constexpr CRect section_bar_rect{298, 1, 307, 544};
inline constexpr CPoint section_bar_look{305, 97};
// No handle point is given: the vertical handle the sheet holds for the zone map.
inline constexpr CPoint section_bar_handle{415, 1};
inline constexpr uint32_t section_row_bitmap = 32;

// The reset-key menu of the selected alternate on page 3.
inline constexpr CRect reset_key_rect{230, 72, 273, 86};
inline constexpr uint32_t reset_key_bitmap = 8;
inline constexpr CPoint reset_key_look{203, 89};
inline constexpr CPoint reset_key_hover_look{203, 103};
// The selected alternate's automatable switch on page 3.
inline constexpr CRect alternate_switch_rect{99, 72, 141, 86};
inline constexpr CPoint alternate_switch_look{321, 154};
inline constexpr int32_t alternate_switch_image_height = 14;

} // namespace VST::quendel::zone_page
