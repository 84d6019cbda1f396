#pragma once
// Page 1's tables, one row per control in the order of its tags, as the area builds them
// (construct_section_page.cpp), and the places of its views. They are public so that the
// skin's checks can read which picture each control draws from where.
#include <cstdint>
#include <optional>
#include <span>

#include "editor/core/construct_left_column.h"

namespace VST::quendel::section_page {

using left_column::button_class;
using left_column::button_row;
using left_column::colour_ref;
using left_column::display_row;

enum class menu_class { vst_option_menu, dynamic_option_menu_ex, play_direction, automation };
// Whose model the menu pops up: one that is built now, or one of a subsystem that has not
// landed (the control is built without a menu).
enum class menu_model {
    pending_dsp_module_options,
    module_scope,
    biquad_filter,
    pending_custom_output_options,
    pending_standard_presets,
    pending_play_direction_mode,
    section_keyswitch,
    pending_insert_modules,
    pending_insert_presets,
};

struct menu_row {
    int32_t tag;
    CRect rect;
    menu_class kind;
    picture background;
    uint32_t pressed_bitmap;
    // The base look's and the pressed look's points; the background's when not given.
    std::optional<CPoint> base_at;
    std::optional<CPoint> pressed_at;
    uint32_t style;
    colour_ref fill;
    colour_ref pressed_fill;
    colour_ref text;
    colour_ref pressed_text;
    CPoint text_offset;
    int32_t font_size;
    int32_t align;
    menu_model model;
    const char* initial_text;
    bool drag_stepping;
    int32_t step_pixels;
    CPoint disabled_at = {};
    automation_target target = {};
    bool hidden = false;
    // Clicks count only inside its mouseable area, set to its own rectangle once it lies in page 1.
    bool own_mouse_area = false;
};

// The two section switches that carry an automation item.
struct switch_row {
    int32_t tag;
    CRect rect;
    picture strip;
    int32_t image_height;
    uint32_t style;
    automation_target target;
};

// The envelope's twelve displays (-62 to -73), the section values (the row, the filter
// frequency, the start delay and the percentage display at entry 285).
std::span<const display_row> envelope_displays();
std::span<const display_row> value_displays();
std::span<const menu_row> menus();
std::span<const button_row> buttons();
std::span<const switch_row> switches();
// The time displays that step by decades: 0.01 ms below 100 ms, 0.1 ms from there, 1 ms from
// 1000 ms.
std::span<const int32_t> decade_step_tags();

// ---- the views without a table row -----------------------------------------------------------

inline constexpr int32_t envelope_tag = -61;
inline constexpr CRect envelope_rect{232, 87, 568, 164};
inline constexpr CPoint envelope_ground{232, 87};
inline constexpr CRect envelope_curve_area{0, 14, 336, 77};
inline constexpr CRect envelope_label_row{1, 0, 334, 12};
inline constexpr int32_t first_envelope_member = -62;
inline constexpr int32_t last_envelope_member = -73;

inline constexpr int32_t pad_tag = -335;
inline constexpr int32_t pad_axis_tag = -336;
inline constexpr CRect pad_rect{85, 117, 218, 174};
inline constexpr CPoint pad_ground{85, 117};
inline constexpr CPoint pad_handle{323, 134};
inline constexpr int32_t pad_handle_size = 7;
// The pad's second axis: the display at this entry.
inline constexpr int32_t pad_linked_entry = 285;

inline constexpr CRect heading_rect{95, 4, 498, 19};
inline constexpr CPoint heading_ground{95, 4};

inline constexpr int32_t cover_entry = 365;
inline constexpr CRect cover_rect{0, 209, 573, 592};
inline constexpr uint32_t cover_bitmap = 56;

inline constexpr int32_t module_rack_entry = 234;
inline constexpr CRect module_rack_rect{229, 233, 572, 592};
inline constexpr CPoint module_rack_ground{229, 233};
inline constexpr uint32_t module_rack_bitmap = 79;
inline constexpr CRect module_rack_bar{334, 1, 343, 358};
inline constexpr CPoint module_rack_bar_ground{563, 234};
inline constexpr std::array<uint32_t, 10> module_rack_bitmaps{15, 16, 17, 23, 43, 95, 96, 108, 120, 37};

inline constexpr int32_t routing_entry = 235;
inline constexpr CRect routing_rect{0, 233, 225, 592};
inline constexpr CPoint routing_ground{0, 233};
inline constexpr CPoint routing_bar_ground{216, 234};

inline constexpr int32_t effect_column_entry = 369;
inline constexpr CRect effect_column_rect{244, 249, 572, 592};
inline constexpr CPoint effect_column_ground{244, 249};
inline constexpr CRect effect_column_bar{319, 0, 328, 342};
inline constexpr CPoint effect_column_bar_ground{563, 249};

// The links of the area, which run once every entry is placed: the envelope display takes
// -62 to -73 as its twelve members in that order, and stops the construction with an error
// when one is missing or it has members already; the pad takes the control at entry 285 as its
// second axis when one stands there.
void link_envelope_display(construction_plan& plan);
void link_filter_pad(construction_plan& plan);

} // namespace VST::quendel::section_page

namespace VST::quendel {

struct fx_view_context;

// The palette colours every effect view is built with, in the section page's effect column
// and in the mixer strips' effect panels alike: colour 1, which the views write their values
// and menu texts in, palette (107, 2); colours 4 and 5 and the colour values of the
// automation states and the file panels. The palette must have been read.
void set_effect_view_colours(fx_view_context& context);

} // namespace VST::quendel
