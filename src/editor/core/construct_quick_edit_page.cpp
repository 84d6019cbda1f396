// Page 0, the quick edit page of the selected layer: the layer row (the volume, pan, pitch and
// tilt knobs, the tilt's display and switch, the layer's meter between volume and pan) and, in
// the lower part, the layer's filter (frequency, resonance, type, bypass) and its convolution
// reverb (amount, bypass), each section with its preset menu and the two buttons that step
// through its presets. The displays under volume, pan and pitch belong to the left column's
// area. Every knob, display and switch is bound to its value of the layer through its
// automation item (target type 9), so that the automation menu reaches it at its tag.
//
// Nothing here reads the engine: the editor's update fills the controls from the layer.
#include "editor/core/construct_quick_edit_page.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "base/chunks/chunk.h"
#include "controls/automated_menus.h"
#include "controls/automation_controls.h"
#include "controls/automation_option_menu.h"
#include "controls/layer_vu_meter.h"
#include "controls/option_menu_control.h"
#include "controls/value_formatters.h"
#include "editor/core/construction_areas.h"
#include "editor/core/vst_effect_editor.h"
#include "editor/menus/preset_kick_buttons.h"
#include "editor/menus/standard_presets_menu.h"

namespace VST::quendel::quick_edit_page {

namespace {

using namespace VST::Controls;
using left_column::fixed;
using left_column::pal;

constexpr container_id quick_page = container_id::page_0;
constexpr display_kind quick_bound = display_kind::automation;
constexpr std::optional<float> quick_none = std::nullopt;

// A value of the layer itself (target type 9) by group and index: group 0 the layer, 1 its
// filter, 2 its convolution reverb; index -1 the module itself (its bypass).
constexpr automation_target layer_value(int32_t group, int32_t index) { return {9, group, index}; }

// The frequency shows 100 to 20000 Hz whatever value reaches the display.
void quick_edit_format_hertz(char* buffer, std::string_view units, double value, double scale, double offset) {
    format_hertz(buffer, units, std::isnan(value) ? value : std::clamp(value, 0.0, 1.0), scale, offset);
}

// 0 dB on the cubic taper of the volume knob ((120 / 132)^3), and 200 Hz on the fourth-root
// taper of the frequency knob ((100 / 19900)^(1/4)) and on its display's linear scale.
constexpr float unity_volume = 0.7513149f;
constexpr float frequency_200_knob = 0.2662482f;
constexpr float frequency_200_display = 0.005025126f;

// ---- the knobs ---------------------------------------------------------------------------------
//   tag, rect, strip, bound to, steps, default (none: 0.5)
const knob_row quick_knob_rows[] = {
    {-498, {50, 59, 106, 112}, 111, layer_value(0, 0), 1320, unity_volume},
    {-499, {231, 59, 287, 112}, 112, layer_value(0, 1), 200, quick_none},
    {-500, {324, 59, 380, 112}, 112, layer_value(0, 2), 4800, quick_none},
    {-501, {467, 59, 523, 112}, 112, layer_value(0, 3), 2000, quick_none},
    {-502, {118, 486, 174, 539}, 111, layer_value(1, 0), 12000, frequency_200_knob},
    {-503, {203, 486, 259, 539}, 111, layer_value(1, 1), 1000, 0.0f},
    {-504, {396, 486, 452, 539}, 111, layer_value(2, 6), 1000, 0.0f},
};

// ---- the value displays ------------------------------------------------------------------------
// Each draws the page's own picture under it; the selection and the edit look are bitmap 2's.
//   tag, container, rect, kind, range (scale, offset, steps, origin, coarse), formatter, align,
//   max, text colour, text offset, background, second, third, bound to, default, value, fill,
//   highlighted fill, highlighted text colour
constexpr left_column::colour_ref quick_grey182 = fixed(fixed_colour::grey_182);
constexpr left_column::colour_ref quick_grey192 = fixed(fixed_colour::grey_192);
constexpr picture quick_edit_look{2, {153, 202}};
constexpr picture page_look(CRect r) { return {page_bitmap, {r.left, r.top}}; }

constexpr CRect tilt_rect{458, 121, 532, 140};
constexpr CRect frequency_rect{109, 548, 183, 567};
constexpr CRect resonance_rect{194, 548, 268, 567};
constexpr CRect amount_rect{387, 548, 461, 567};

const display_row quick_display_rows[] = {
    // -100.0 to +100.0 %, a rounded zero without its sign.
    {-505, quick_page, tilt_rect, quick_bound, {200, -100, 2000, 0, 10}, format_percent_signed, 1, 6, pal(12, 2),
     {-1, 0}, page_look(tilt_rect), quick_edit_look, quick_edit_look, layer_value(0, 3), quick_none, quick_none,
     quick_grey182, quick_grey192, pal(17, 2)},
    // One hertz a step, so that a typed frequency stays as typed.
    {-506, quick_page, frequency_rect, quick_bound, {19900, 100, 19900, 0, 10}, quick_edit_format_hertz, 1, 9,
     pal(12, 2), {-1, 0}, page_look(frequency_rect), quick_edit_look, quick_edit_look, layer_value(1, 0),
     frequency_200_display, quick_none, quick_grey182, quick_grey192, pal(17, 2)},
    {-507, quick_page, resonance_rect, quick_bound, {100, 0, 1000, 0, 10}, format_percent_one_decimal, 1, 6,
     pal(12, 2), {-1, 0}, page_look(resonance_rect), quick_edit_look, quick_edit_look, layer_value(1, 1), 0.0f,
     quick_none, quick_grey182, quick_grey192, pal(17, 2)},
    {-508, quick_page, amount_rect, quick_bound, {100, 0, 1000, 0, 10}, format_percent_one_decimal, 1, 6, pal(12, 2),
     {-1, 0}, page_look(amount_rect), quick_edit_look, quick_edit_look, layer_value(2, 6), 0.0f, quick_none,
     quick_grey182, quick_grey192, pal(17, 2)},
};

// ---- the switches --------------------------------------------------------------------------------
//   tag, rect, first image, image height, style, bound to
const switch_row quick_switch_rows[] = {
    // The tilt's on/off; its images read the other way round (style bit 6).
    {-509, {515, 35, 534, 53}, {324, 1}, 18, 0x40, layer_value(0, 27)},
    // The bypass of the filter and of the reverb: on while the module is bypassed.
    {-510, {223, 369, 276, 390}, {364, 1}, 21, 0, layer_value(1, -1)},
    {-511, {499, 369, 552, 390}, {364, 1}, 21, 0, layer_value(2, -1)},
};

// ---- the preset steps and menus ------------------------------------------------------------------
constexpr const char* filter_path = "layer/filter";
constexpr const char* reverb_path = "layer/pleatra";
constexpr const char* filter_presets = "com.files.main/presets/Quick edit Filter";
constexpr const char* reverb_presets = "com.files.main/presets/Quick edit Effect";

//   entry, rect, first image, module path, folder, direction
const step_row quick_step_rows[] = {
    {512, {236, 412, 255, 433}, {98, 180}, filter_path, filter_presets, 0},
    {513, {256, 412, 275, 433}, {118, 180}, filter_path, filter_presets, 1},
    {514, {514, 412, 533, 433}, {98, 180}, reverb_path, reverb_presets, 0},
    {515, {534, 412, 553, 433}, {118, 180}, reverb_path, reverb_presets, 1},
};

//   tag, rect, module path, folder, category (the filter 39, the convolution reverb 49)
const preset_menu_row quick_preset_rows[] = {
    {-517, {21, 412, 228, 433}, filter_path, filter_presets, 39},
    {-518, {299, 412, 506, 433}, reverb_path, reverb_presets, 49},
};

// The module preset files and the event by which a menu tells the editor of a change.
constexpr const char* preset_extension = "qwp";
constexpr uint32_t module_preset_tag = chunks::make_tag("dfxm");
constexpr int32_t presets_changed_event = 0x1003D;

// ---- making the rows -------------------------------------------------------------------------------

void quick_make_knob(construction_plan& plan, const knob_row& r) {
    CVSTEffectEditor& e = plan.editor();
    // The item is a temporary: the knob keeps its own copy.
    const automation_item item = make_automation_item(r.target);
    auto* knob = new automation_knob(r.rect, plan.listener(), r.tag, e.shared_menus.get_automation_access(),
                                     menu_ref(e.shared_menus.get_automation_options()), CPoint(), item, knob_frames,
                                     knob_frame_height, r.steps, 0.0f, plan.bitmap(r.strip), nullptr, -150, 150,
                                     CPoint(), false, 0, true, false);
    after_adding then;
    then.default_value = r.default_value;
    plan.place(-r.tag, quick_page, knob, then);
}

void quick_make_display(construction_plan& plan, const display_row& r) { build_value_display(plan, left_column::display_form_of(r)); }

void quick_make_switch(construction_plan& plan, const switch_row& r) {
    CVSTEffectEditor& e = plan.editor();
    const automation_item item = make_automation_item(r.target);
    auto* button = new obl_automation_on_off_button(
        r.rect, plan.listener(), r.tag, e.shared_menus.get_automation_access(),
        menu_ref(e.shared_menus.get_automation_options()), CPoint(), item, plan.bitmap(sheet_bitmap), nullptr, r.style,
        r.look, r.image_height, false, true, false);
    plan.place(-r.tag, quick_page, button);
}

void quick_make_step_button(construction_plan& plan, const step_row& r) {
    CVSTEffectEditor& e = plan.editor();
    // Its own listener; it tells the editor of a loaded preset through the editor's listener.
    auto* button = new small_presets_kick_button(e.engine, r.target_path, &e, r.folder, r.direction, r.rect, 0,
                                                 step_image_height, plan.bitmap(sheet_bitmap), nullptr, r.look, 0,
                                                 false);
    plan.place(r.entry, quick_page, button);
}

option_menu_spec quick_menu_spec(int32_t tag, const CRect& rect, const CPoint& look, const CPoint& pressed_look,
                                 uint32_t style, const CPoint& text_offset, const char* caption) {
    option_menu_spec s;
    s.tag = tag;
    s.into = quick_page;
    s.rect = rect;
    s.background = {sheet_bitmap, look};
    s.pressed_bitmap = sheet_bitmap;
    s.style = style;
    s.fill = fixed_colour::grey_182;
    s.pressed_fill = fixed_colour::grey_182;
    s.text_colour = palette(12, 2);
    s.text_offset = text_offset;
    s.align = 2;
    // Built, not assigned: g++ -O3 misreads the assignment of a short literal.
    s.initial_text = std::string(caption);
    s.step_pixels = 1;
    s.pressed_at = pressed_look;
    s.hover_at = pressed_look;
    s.hover_text_colour = palette(12, 2);
    s.disabled_at = pressed_look;
    return s;
}

void quick_make_filter_type_menu(construction_plan& plan) {
    CVSTEffectEditor& e = plan.editor();
    const option_menu_spec s = quick_menu_spec(filter_type_tag, filter_type_rect, filter_type_look,
                                               filter_type_pressed_look, 0x800000, {-6, 0}, " ");
    const automation_item item = make_automation_item(filter_type_target);
    // The control takes its own reference; the holder drops the construction's.
    const menu_holder model = make_menu<biquad_filter_menu>(e.shared_menus.get_automation_access(),
                                                            e.menu_owner_block.data(), item, 0, filter_type_variant);
    auto* control = new automation_vst_option_menu(
        s.rect, plan.listener(), s.tag, plan.bitmap(sheet_bitmap), plan.bitmap(sheet_bitmap), s.background.at,
        s.style, s.fill, s.pressed_fill, construction_font, s.text_colour, s.text_offset, s.font_size, s.align,
        model.get(), s.initial_text, s.drag_stepping, s.step_pixels, *s.pressed_at, *s.hover_at, s.hover_text_colour,
        s.disabled_at, s.popup_offset, e.shared_menus.get_automation_access(), e.shared_menus.get_automation_options(),
        item, palette(117, 2), palette(32, 2), palette(112, 2), true, false, true);
    plan.place(-s.tag, quick_page, control);
}

void quick_make_preset_menu(construction_plan& plan, const preset_menu_row& r) {
    CVSTEffectEditor& e = plan.editor();
    const option_menu_spec s =
        quick_menu_spec(r.tag, r.rect, preset_menu_look, preset_menu_pressed_look, 0x900000, {-8, 0}, "");
    const menu_holder model = make_menu<standard_presets_menu>(
        e.engine, r.target_path, &e, r.folder, e.menu_owner_block.data(), "", r.category, preset_extension,
        module_preset_tag, presets_changed_event);
    build_option_menu(plan, s, model.get());
}

void quick_make_meter(construction_plan& plan) {
    CVSTEffectEditor& e = plan.editor();
    // No listener: the editor feeds it; it draws the selected layer's channels.
    auto* meter = new layer_vu_meter(meter_rect, meter_tag, nullptr, plan.bitmap(meter_bitmap), meter_look,
                                     meter_lit_offset, 1.0f, 0.0f, 1, 2, &e.engine, true);
    plan.place(-meter_tag, quick_page, meter);
}

} // namespace

std::span<const knob_row> knobs() { return quick_knob_rows; }
std::span<const display_row> displays() { return quick_display_rows; }
std::span<const switch_row> switches() { return quick_switch_rows; }
std::span<const step_row> step_buttons() { return quick_step_rows; }
std::span<const preset_menu_row> preset_menus() { return quick_preset_rows; }

} // namespace VST::quendel::quick_edit_page

namespace VST::quendel {

void construct_quick_edit_page(construction_plan& plan) {
    using namespace quick_edit_page;
    for (const knob_row& r : knobs()) quick_make_knob(plan, r);
    for (const display_row& r : displays()) quick_make_display(plan, r);
    for (const switch_row& r : switches()) quick_make_switch(plan, r);
    for (const step_row& r : step_buttons()) quick_make_step_button(plan, r);
    quick_make_filter_type_menu(plan);
    for (const preset_menu_row& r : preset_menus()) quick_make_preset_menu(plan, r);
    quick_make_meter(plan);
}

} // namespace VST::quendel
