#pragma once
// The settings page's tables, one row per control in the order of the tags, as the area
// builds them (construct_settings_page.cpp). Public so that the skin's checks can read which
// picture each control draws from where, and the tests which setting each control shows.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "editor/core/construct_left_column.h"

namespace quendel::settings {
class global_settings;
}

namespace VST::quendel::settings_page {

using left_column::button_class;
using left_column::colour_ref;
using left_column::display_range;

inline constexpr uint32_t page_bitmap = 4;   // the page and the grounds of tabs A to D
inline constexpr uint32_t sheet_bitmap = 5;  // the controls' looks, and tab E's ground from row 200
inline constexpr uint32_t tab_bitmap = 10;   // the tab buttons
inline constexpr uint32_t presets_bitmap = 37;

// The tabs, in the order of the construction's container table.
struct tab_row {
    container_id which;
    CRect rect;
    picture ground;  // the bitmap and the point the tab's rectangle starts at in it
};
std::span<const tab_row> tabs();

// What a control of the page shows of the settings record when the editor opens.
enum class shown_setting {
    none,
    preload,          // "rf-hdd preload", 100 to 3000 ms
    block_size,       // "rf-hdd blocksize", 4096 to 65536 frames
    cache_time,       // "rf-hdd cache time", 0 to 20000 ms
    mono_outputs,     // after the output limit
    stereo_outputs,   // after the output limit
    minimum_memory,   // "minimum mb ram to use", 0 to 512
    surround_mode,
    memory_standard,  // on while "memory 32 bit mode" is off
    memory_32_bit,
    debug_mode,
    first_tab,        // the tab shown at the start
};
// The control's value in 0 to 1 for the setting as the record holds it; none gives nullopt.
// A value between two steps of the control shows the nearest step.
std::optional<float> shown_value(shown_setting setting, const ::quendel::settings::global_settings& s);

// The value displays: every one of the page's displays edits in bitmap 5 at (198, 1) while
// dragged and (278, 1) while typed into, right-aligned, text offset (-3, 0), at most 8 characters.
struct display_row {
    int32_t tag;
    container_id into;
    CRect rect;
    display_range range;
    VST::Controls::string_convert formatter;
    picture background;
    shown_setting setting;
    std::optional<float> default_value;
};
std::span<const display_row> displays();
inline constexpr picture display_dragged{sheet_bitmap, {198, 1}};
inline constexpr picture display_typed{sheet_bitmap, {278, 1}};

// Kick and on/off buttons: the first image and the one below it, image_height apart.
struct button_row {
    int32_t tag;
    container_id into;
    CRect rect;
    button_class kind;
    picture strip;
    int32_t image_height;
    uint32_t style;
    shown_setting setting;
    std::optional<float> default_value;
    bool hidden;
};
std::span<const button_row> buttons();

// Whose model a menu pops up: one built now, or one of a subsystem that has not landed (the
// control shows its caption and pops up nothing).
enum class settings_menu {
    pending_preload,
    pending_unload,
    pending_blocksize,
    root_key,
    pending_surround_output,  // argument: the surround output (1 to 3); second: the channel
    pending_import_type,      // argument: the channel count (3 to 9)
    pending_surround_format,  // argument: the surround output (1 to 3)
    pending_standard_output,
    pending_cores,
    pending_minimum_ram,
    surround_presets,
};

struct menu_row {
    int32_t tag;  // positive for the first surround output's channels (251 to 259)
    container_id into;
    CRect rect;
    picture background;
    CPoint hover;  // the look while the menu is open
    CPoint pressed_at;
    bool pressed_bitmap;  // false: no bitmap of its own for the open look; the background's draws it
    uint32_t style;
    CColor fill;
    CColor pressed_fill;
    colour_ref text;
    colour_ref hover_text;
    CPoint text_offset;
    int32_t font_size;
    int32_t align;
    const char* caption;
    bool drag_stepping;
    int32_t step_pixels;
    settings_menu model;
    int32_t argument;
    int32_t second_argument;
    bool dynamic;  // a dynamic_option_menu_ex: a button over its menu, without a text of its own
};
std::span<const menu_row> menus();

// Where a text field's text comes from.
enum class shown_text { caption, user_folder, quick_link_1, quick_link_2, quick_link_3, author_name, author_weblink };
// The text as the field shows it: a folder's path (empty for one that is missing or not a
// folder; nothing is made or opened), the author's texts, cut at a character boundary to the
// field's length.
std::string shown_field_text(shown_text source, const ::quendel::settings::global_settings& s, const char* caption,
                             int32_t max_length);

struct text_row {
    int32_t tag;  // positive for the memory figures (238, 239)
    container_id into;
    CRect rect;
    picture background;
    picture second;
    colour_ref fifth_colour;
    bool editable;
    shown_text source;
    const char* caption;
    int32_t max_length;
    CPoint text_offset;
    int32_t align;
    bool hidden;
};
std::span<const text_row> text_fields();

// Entry 520: the cover over tab C's grid, of bitmap 4's corner colour, hidden.
inline constexpr int32_t cover_entry = 520;
inline constexpr CRect cover_rect{11, 120, 563, 278};

// Tab E: the library list at entry 816, and the remove-library button, the last
// entry of the table, which carries the tag of the custom control label at entry 951.
inline constexpr int32_t library_list_entry = 816;
inline constexpr CRect library_list_rect{12, 58, 561, 504};
inline constexpr CPoint library_list_look{12, 258};
inline constexpr CPoint library_list_bar_look{552, 258};
inline constexpr int32_t remove_library_entry = 990;
inline constexpr int32_t remove_library_tag = -951;
inline constexpr CRect remove_library_rect{160, 17, 244, 31};
inline constexpr picture remove_library_image{sheet_bitmap, {258, 96}};
inline constexpr uint32_t library_button_style = 0x80000000u;

// The stored output counts held to the engine's output channel limit (-1, or any negative
// limit, for none, which counts as 256): stereo to half the limit, mono to what the stereo
// pairs leave of it, neither below 0. Only the record in memory changes.
void hold_output_counts(::quendel::settings::global_settings& s, int32_t limit);

// Tab C, by rule: the grid of the three surround outputs and the import-type menus.
inline constexpr int32_t grid_left = 279;
inline constexpr int32_t grid_column = 31;
inline constexpr int32_t grid_row = 40;
inline constexpr int32_t grid_channel_width = 28;
inline constexpr const char* channel_captions[8] = {"L", "R", "C", "LFE", "RL", "RR", "L2", "R2"};

} // namespace VST::quendel::settings_page
