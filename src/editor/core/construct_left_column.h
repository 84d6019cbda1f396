#pragma once
// The left column's tables, one row per control in the order the area builds
// them (construct_left_column.cpp). They are public so that the skin's checks can read which
// picture each control draws from where.
#include <cstdint>
#include <optional>
#include <span>

#include "editor/core/construction_families.h"

namespace VST::quendel::left_column {

// A colour of the tables: a palette point, or a fixed colour where x is negative.
struct colour_ref {
    int16_t x = -1;
    int16_t y = -1;
    CColor fixed = fixed_colour::white;
    CColor resolve() const { return x < 0 ? fixed : palette(x, y); }
};
constexpr colour_ref pal(int16_t x, int16_t y) { return {x, y, {}}; }
constexpr colour_ref fixed(const CColor& c) { return {-1, -1, c}; }

// Scale, offset, steps of the whole range, step origin, coarse step.
struct display_range {
    double scale, offset, steps, origin, coarse;
};

struct display_row {
    int32_t tag;
    container_id into;
    CRect rect;
    display_kind kind;
    display_range range;
    VST::Controls::string_convert formatter;
    int32_t align;
    int32_t max_length;
    colour_ref text;
    CPoint text_offset;
    picture background;
    picture second;
    picture third;
    automation_target target;
    std::optional<float> default_value;
    std::optional<float> value;  // the project's values the area reads itself
    colour_ref fill;
    colour_ref highlight_fill;
    colour_ref active;
    picture extra = {};
    std::optional<CPoint> extra_at = std::nullopt;
    uint32_t style = 0;
    int32_t drag_pixels = 2;
    int32_t fine_drag_pixels = 3;
    bool hidden = false;
    bool shown = false;
};

// The value display family's settings of a row; the caller adds what its area reads itself.
value_display_spec display_form_of(const display_row& r);

enum class menu_class { vst_option_menu, dynamic_option_menu_ex };
// Whose model the menu pops up: one that is built now, or one of a subsystem that has not
// landed (the control is built without a menu).
enum class menu_model {
    pending_channel_output_options,
    key_range_bottom,
    key_range_top,
    pending_layer_data_mode_1,
    pending_project_option_menu_ex,
    project_pitch_options,
    layer_set_pitch_options,
    pending_layer_data_mode_2,
};

struct menu_row {
    int32_t tag;
    container_id into;
    CRect rect;
    menu_class kind;
    picture background;
    uint32_t pressed_bitmap;
    std::optional<CPoint> hover_at;  // the hover look's point; the background's when not given
    uint32_t style;
    colour_ref fill;
    colour_ref pressed_fill;
    colour_ref text;
    colour_ref hover_text;
    CPoint text_offset;
    int32_t font_size;
    int32_t align;
    menu_model model;
    const char* initial_text;
    bool drag_stepping;
    int32_t step_pixels;
    CPoint popup_offset = {};
};

enum class button_class { kick, on_off };

struct button_row {
    int32_t tag;
    container_id into;
    CRect rect;
    button_class kind;
    picture strip;
    int32_t image_height;
    uint32_t style;
    std::optional<float> default_value;
    std::optional<float> value = std::nullopt;
    bool hidden = false;
};
// A kick or on/off button made from its row, with its default, value and visibility.
void build_button_row(construction_plan& plan, const button_row& r);

struct lamp_row {
    int32_t tag;
    container_id into;
    CRect rect;
    picture strip;
    int32_t images;
    int32_t image_height;
    int32_t hold;
    int32_t fall;
    std::optional<float> default_value;
    std::optional<float> value;
};

struct meter_row {
    int32_t tag;
    CRect rect;  // in the top-left panel
    picture unlit;
    int32_t lit_offset;
};

// The left column's displays: the layer strip's and those of the pages it stands beside.
std::span<const display_row> displays();
std::span<const menu_row> menus();
std::span<const button_row> buttons();
std::span<const lamp_row> lamps();
std::span<const meter_row> meters();

// The layer-set selector's grid and its three looks (empty, selected, used), the search field
// and the layer picture, which no table row above holds.
inline constexpr CRect layer_set_rect{216, 22, 304, 51};
inline constexpr CPoint layer_set_empty{12, 143};
inline constexpr CPoint layer_set_selected{100, 143};
inline constexpr CPoint layer_set_used{188, 143};
inline constexpr CRect search_rect{210, 26, 297, 41};
inline constexpr CPoint search_look{91, 111};
inline constexpr CPoint search_editing_look{91, 127};
inline constexpr CRect picture_rect{11, 424, 119, 500};
// The layer list beside the pages, in the strip.
inline constexpr CRect layer_list_rect{130, 23, 314, 505};
inline constexpr CPoint picture_field{11, 559};
inline constexpr uint32_t layer_pictures_bitmap = 98;

// Where a container of the left column lies in the window.
CPoint window_origin(container_id c);

} // namespace VST::quendel::left_column
