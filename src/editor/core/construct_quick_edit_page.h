#pragma once
// Page 0's tables, the quick edit page of the selected layer, one row per control in the
// order of its tags, as the area builds them (construct_quick_edit_page.cpp): the layer row
// (volume, pan, pitch and tilt with the tilt's display and switch, the layer's meter) and the
// filter and reverb sections below. Public so that the skin's checks can read which picture
// each control draws from where.
#include <cstdint>
#include <optional>
#include <span>

#include "editor/core/construct_left_column.h"

namespace VST::quendel::quick_edit_page {

using left_column::display_row;

inline constexpr uint32_t page_bitmap = 28;
inline constexpr uint32_t sheet_bitmap = 8;

// The knobs: 53 images of 53 rows stacked in their strip, -150 to +150 degrees.
inline constexpr int32_t knob_frames = 53;
inline constexpr int32_t knob_frame_height = 53;

struct knob_row {
    int32_t tag;
    CRect rect;
    uint32_t strip;
    automation_target target;
    float steps;
    std::optional<float> default_value;  // none: the control's own 0.5
};

// The switches that write their targets themselves: state images stacked in bitmap 8.
struct switch_row {
    int32_t tag;
    CRect rect;
    CPoint look;
    int32_t image_height;
    uint32_t style;
    automation_target target;
};

// The preset step buttons at their entries, their own listeners.
struct step_row {
    int32_t entry;
    CRect rect;
    CPoint look;
    const char* target_path;
    const char* folder;
    int32_t direction;  // 0 previous, 1 next
};

// The preset menus of the two sections.
struct preset_menu_row {
    int32_t tag;
    CRect rect;
    const char* target_path;
    const char* folder;
    int32_t category;  // the effect type whose presets the menu lists
};

std::span<const knob_row> knobs();
std::span<const display_row> displays();
std::span<const switch_row> switches();
std::span<const step_row> step_buttons();
std::span<const preset_menu_row> preset_menus();

inline constexpr int32_t step_image_height = 21;
inline constexpr CPoint preset_menu_look{27, 223};
inline constexpr CPoint preset_menu_pressed_look{27, 244};

// The filter type menu over the fifteen filter2 types.
inline constexpr int32_t filter_type_tag = -516;
inline constexpr CRect filter_type_rect{22, 507, 90, 528};
inline constexpr CPoint filter_type_look{138, 180};
inline constexpr CPoint filter_type_pressed_look{138, 201};
inline constexpr automation_target filter_type_target{9, 1, 2};
inline constexpr int32_t filter_type_variant = 2;

// The selected layer's meter: the unlit image, the lit one 140 rows lower.
inline constexpr int32_t meter_tag = -519;
inline constexpr CRect meter_rect{146, 33, 184, 143};
inline constexpr uint32_t meter_bitmap = 32;
inline constexpr CPoint meter_look{160, 1};
inline constexpr int32_t meter_lit_offset = 140;

} // namespace VST::quendel::quick_edit_page
