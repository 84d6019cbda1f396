// The left column of the window and page 0's level displays: the layer strip (the selected
// layer's output, key range, velocity window and output range, velocity curves and depth,
// transpose, time, velocity offset, program number, memory menus, switches, picture and
// buttons), the project panel above it (volume, pitch, meters, menus, tempo, reference pitch,
// search, lamps and switches) and the layer-set header between them (volume, pitch, reference
// pitch, the selector of the sixteen layer sets). Each table lists its controls in the order
// of their tags, with what varies per control; the families fill in the rest.
//
// What the column shows of the project is read first, each value on its own inside the
// engine's critical section; no engine lock is held while the views are made.
#include "editor/core/construct_left_column.h"

#include <cmath>

#include "controls/buttons.h"
#include "controls/caption_and_selector_controls.h"
#include "controls/key_menus.h"
#include "controls/param_display_deluxe.h"
#include "controls/pitch_options.h"
#include "controls/value_steps.h"
#include "controls/vu_meter.h"
#include "editor/core/construction_areas.h"
#include "editor/core/vst_effect_editor.h"
#include "editor/effects/channel_output_options.h"
#include "editor/mapping/layer_edit_view.h"
#include "editor/mapping/layer_image_menu.h"
#include "editor/mapping/multi_dropdown.h"
#include "editor/mapping/project_option_menu.h"
#include "editor/menus/layer_data_mode_option_menu.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"
#include "plugin/global_data.h"

namespace VST::quendel::left_column {

namespace {

using namespace VST::Controls;

constexpr container_id strip = container_id::left_strip;
constexpr container_id page0 = container_id::page_0;
constexpr container_id top_left = container_id::top_left;
constexpr container_id header = container_id::left_header;

constexpr display_kind plain = display_kind::plain;
constexpr display_kind bound = display_kind::automation;
constexpr display_kind obl = display_kind::obl_automation;

constexpr colour_ref grey182 = fixed(fixed_colour::grey_182);
constexpr colour_ref grey192 = fixed(fixed_colour::grey_192);
constexpr colour_ref pale = fixed(fixed_colour::pale_green);
constexpr colour_ref white = fixed(fixed_colour::white);
constexpr colour_ref black = fixed(fixed_colour::black);

constexpr automation_target no_target{};
// The layer's own values (target type 9, group 0) by index.
constexpr automation_target layer_value(int32_t index) { return {9, 0, index}; }

constexpr std::optional<float> none = std::nullopt;

// ---- the value displays ---------------------------------------------------------------------------
//   tag, container, rect, kind, range (scale, offset, steps, origin, coarse), formatter, align,
//   max, text colour, text offset, background, second, third, bound to, default, value, fill,
//   highlighted fill, highlighted text colour, [extra bitmap, its point, style, drag pixels,
//   fine drag pixels, hidden, shown]
const display_row column_displays[] = {
    // The layer strip and page 0's level displays.
    {-2, page0, {41, 121, 115, 140}, bound, {132, -120, 1320, 0, 10}, format_decibel, 1, 6, pal(12, 2), {-1, 0},
     {28, {41, 121}}, {2, {153, 202}}, {2, {153, 202}}, layer_value(0), 120.0f / 132.0f, none, grey182, grey192,
     pal(17, 2)},
    {-3, page0, {222, 121, 296, 140}, bound, {200, -100, 200, -100, 1}, format_pan, 1, 8, pal(12, 2), {-1, 0},
     {28, {222, 121}}, {2, {153, 202}}, {28, {153, 202}}, layer_value(1), none, none, grey182, grey192, pal(17, 2)},
    {-4, page0, {315, 121, 389, 140}, bound, {48, -24, 4800, 0, 100}, format_semitones_fine, 1, 10, pal(12, 2),
     {-1, 0}, {28, {315, 121}}, {2, {153, 202}}, {28, {153, 202}}, layer_value(2), none, none, grey182, grey192,
     pal(17, 2)},
    {-15, strip, {57, 246, 89, 261}, plain, {127, 0, 127, 0, 1}, format_integer, 2, 8, pal(7, 2), {-3, 0},
     {1, {57, 381}}, {46, {57, 381}}, {24, {57, 381}}, no_target, 0.0f, none, grey182, grey182, pal(7, 2)},
    {-16, strip, {91, 246, 122, 261}, plain, {127, 0, 127, 0, 1}, format_integer, 2, 8, pal(7, 2), {-3, 0},
     {1, {91, 381}}, {46, {91, 381}}, {24, {91, 381}}, no_target, 1.0f, none, grey182, grey182, pal(7, 2)},
    {-17, strip, {60, 210, 122, 224}, obl, {5000, 0, 500000, 0, 100}, format_time, 2, 8, pal(7, 2), {-10, 0},
     {1, {60, 345}}, {46, {60, 345}}, {24, {60, 345}}, layer_value(22), 0.0f, none, grey182, grey192, pal(7, 2),
     {46, {60, 345}}},
    {-18, strip, {67, 339, 122, 354}, bound, {60, -60, 600, 0, 10}, format_decibel, 2, 8, pal(7, 2), {-10, 0},
     {1, {67, 474}}, {46, {67, 474}}, {46, {67, 474}}, layer_value(4), none, none, grey182, grey192, pal(7, 2), {},
     std::nullopt, 0, 2, 3, false, true},
    {-19, strip, {67, 357, 122, 372}, obl, {200, -100, 2000, 0, 10}, format_percent_one_decimal, 2, 8, pal(7, 2),
     {-10, 0}, {1, {67, 492}}, {46, {67, 492}}, {24, {67, 492}}, layer_value(19), none, none, grey182, grey192,
     pal(7, 2), {46, {67, 492}}},
    {-20, strip, {67, 192, 122, 206}, obl, {200, -100, 2000, 0, 10}, format_percent_one_decimal, 2, 8, pal(7, 2),
     {-10, 0}, {1, {67, 327}}, {46, {67, 327}}, {24, {67, 327}}, layer_value(20), none, none, grey182, grey192,
     pal(7, 2), {46, {67, 327}}},
    {-22, strip, {67, 174, 122, 189}, obl, {120, -60, 120, 0, 1}, format_semitones_signed, 2, 8, pal(7, 2), {-10, 0},
     {1, {67, 309}}, {46, {67, 309}}, {24, {67, 309}}, layer_value(21), none, none, grey182, grey192, pal(7, 2),
     {46, {67, 309}}},
    {-23, strip, {59, 264, 89, 279}, plain, {127, 0, 127, 0, 1}, format_integer, 2, 8, pal(7, 2), {-3, 0},
     {1, {59, 399}}, {46, {59, 399}}, {24, {59, 399}}, no_target, 0.0f, none, grey182, grey182, pal(7, 2)},
    {-24, strip, {91, 264, 122, 279}, plain, {127, 0, 127, 0, 1}, format_integer, 2, 8, pal(7, 2), {-3, 0},
     {1, {91, 399}}, {46, {91, 399}}, {24, {91, 399}}, no_target, 1.0f, none, grey182, grey182, pal(7, 2)},
    // No edit or alternate look; what it shows, the update routine decides.
    {-74, strip, {85, 375, 122, 390}, plain, {1, 0, 1, 0, 16}, format_integer, 2, 8, pal(7, 2), {-3, 0},
     {1, {85, 510}}, {}, {}, no_target, 0.0f, none, grey182, grey182, white, {}, std::nullopt, 0x4000},
    // The program number: "off" or "# n".
    {-262, strip, {67, 300, 122, 314}, plain, {128, -1, 128, -1, 1}, format_number_or_off, 2, 8, pal(7, 2), {-10, 0},
     {1, {67, 435}}, {46, {67, 435}}, {24, {67, 435}}, no_target, 65.0f / 128.0f, none, grey182, grey182, pal(7, 2),
     {46, {67, 435}}, std::nullopt, 0, 1, 2},
    // The project panel and the layer-set header. Their pictures lie at the displays' places in
    // the window, the header's 78 rows down.
    {-289, top_left, {45, 58, 100, 73}, plain, {132, -120, 1320, 0, 10}, format_decibel, 2, 8, pal(7, 2), {-10, 0},
     {1, {45, 58}}, {46, {45, 58}}, {24, {45, 58}}, no_target, 120.0f / 132.0f, none, pale, pale, pal(7, 2)},
    {-290, top_left, {135, 58, 187, 73}, plain, {120, -60, 12000, 0, 100}, format_semitones_fine, 2, 8, pal(7, 2),
     {-2, 0}, {1, {135, 58}}, {46, {135, 58}}, {24, {135, 58}}, no_target, 0.5f, none, pale, pale, pal(7, 2)},
    {-298, header, {45, 37, 100, 52}, plain, {132, -120, 1320, 0, 10}, format_decibel, 2, 8, pal(7, 2), {-10, 0},
     {1, {45, 115}}, {46, {45, 115}}, {24, {45, 115}}, no_target, 120.0f / 132.0f, none, grey182, grey182, pal(7, 2)},
    {-299, header, {135, 37, 187, 52}, plain, {120, -60, 12000, 0, 100}, format_semitones_fine, 2, 8, pal(7, 2),
     {-2, 0}, {1, {135, 115}}, {46, {135, 115}}, {24, {135, 115}}, no_target, 0.5f, none, grey182, grey182,
     pal(7, 2)},
    // The reference pitches in hertz, hidden until the first update shows the unit's display.
    {-322, top_left, {137, 58, 187, 73}, plain, {120, 380, 12000, 0, 100}, format_hertz_two_decimals, 2, 8, pal(7, 2),
     {-2, 0}, {1, {137, 58}}, {46, {137, 58}}, {24, {137, 58}}, no_target, 0.5f, none, pale, pale, pal(7, 2), {},
     std::nullopt, 0, 2, 3, true},
    {-324, header, {137, 37, 187, 52}, plain, {120, 380, 12000, 0, 100}, format_hertz_two_decimals, 2, 8, pal(7, 2),
     {-2, 0}, {1, {137, 115}}, {46, {137, 115}}, {24, {137, 115}}, no_target, 0.5f, none, grey182, grey182,
     pal(7, 2), {}, std::nullopt, 0, 2, 3, true},
    // The project's own tempo (120 beats per minute) and the host's, a plain tempo.
    {-333, top_left, {264, 58, 309, 73}, plain, {998, 1, 998000, 0, 1000}, format_three_decimals, 2, 8, pal(7, 2),
     {-3, 0}, {2, {280, 110}}, {2, {326, 95}}, {2, {326, 110}}, no_target, 119.0f / 998.0f, 119.0f / 998.0f, pale,
     pale, pal(7, 2), {}, CPoint(326, 95)},
    {-334, top_left, {264, 58, 309, 73}, plain, {1, 0, 1, 0, 16}, format_three_decimals, 2, 8, pal(7, 2), {-3, 0},
     {2, {280, 95}}, {2, {280, 95}}, {}, no_target, 120.0f, 120.0f, grey182, grey182, pal(7, 2), {}, std::nullopt,
     0x4000, 2, 3, true},
    // The velocity offset, -127 to +127, at 0.
    {-447, strip, {69, 282, 114, 297}, obl, {254, -127, 254, 0, 1}, format_velocity_offset, 2, 8, pal(7, 2), {-3, 0},
     {1, {69, 417}}, {46, {69, 417}}, {24, {69, 417}}, layer_value(23), none, 0.5f, grey182, grey192, pal(7, 2),
     {46, {69, 417}}},
};

// ---- the menus -------------------------------------------------------------------------------------
//   tag, container, rect, class, background, pressed bitmap, hover point, style, fill, pressed
//   fill, text colour, hover text colour, text offset, font size, align, model, caption, drag
//   stepping, pixels per step, [pop-up offset]
constexpr menu_class vst = menu_class::vst_option_menu;
constexpr menu_class dynamic = menu_class::dynamic_option_menu_ex;

const menu_row column_menus[] = {
    {-5, strip, {44, 117, 122, 132}, vst, {1, {44, 252}}, 46, std::nullopt, 0, grey182, grey192, pal(7, 2), pal(7, 2),
     {-11, 0}, 8, 1, menu_model::pending_channel_output_options, "", false, 2},
    {-6, strip, {57, 228, 89, 243}, vst, {1, {57, 363}}, 46, std::nullopt, 0, grey182, grey182, pal(7, 2), pal(7, 2),
     {-3, 0}, 8, 2, menu_model::key_range_bottom, "", true, 2},
    {-7, strip, {91, 228, 122, 243}, vst, {1, {91, 363}}, 46, std::nullopt, 0, grey182, grey182, pal(7, 2), pal(7, 2),
     {-3, 0}, 8, 2, menu_model::key_range_top, "", true, 2},
    {-80, strip, {67, 81, 122, 96}, vst, {1, {67, 216}}, 46, std::nullopt, 0x100000, grey182, grey182, pal(7, 2),
     pal(7, 2), {-11, 0}, 8, 1, menu_model::pending_layer_data_mode_1, "RF-RAM", false, 1},
    {-296, top_left, {5, 8, 155, 40}, vst, {1, {5, 8}}, 46, std::nullopt, 0, pale, pale, pal(7, 2), pal(7, 2),
     {10, 18}, 8, 0, menu_model::pending_project_option_menu_ex, "", false, 2, {0, -16}},
    {-321, top_left, {187, 58, 199, 73}, dynamic, {2, {48, 95}}, 2, CPoint(48, 110), 0x100000, grey182, grey182,
     black, pal(12, 2), {0, 0}, 9, 2, menu_model::project_pitch_options, "", false, 0},
    {-323, header, {187, 37, 199, 52}, dynamic, {2, {48, 95}}, 2, CPoint(48, 110), 0x100000, grey182, grey182, black,
     pal(12, 2), {0, 0}, 9, 2, menu_model::layer_set_pitch_options, "", false, 0},
    // Above the data mode menu, drawn from the same field.
    {-497, strip, {67, 63, 122, 78}, vst, {1, {67, 216}}, 46, std::nullopt, 0x100000, grey182, grey182, pal(7, 2),
     pal(7, 2), {-11, 0}, 8, 1, menu_model::pending_layer_data_mode_2, "RF-RAM", false, 1},
};

// ---- the buttons -----------------------------------------------------------------------------------
//   tag, container, rect, class, strip and first image, image height, style, default, [value,
//   hidden]
constexpr button_class kick = button_class::kick;
constexpr button_class on_off = button_class::on_off;

const button_row column_buttons[] = {
    {-54, strip, {37, 264, 58, 279}, on_off, {2, {374, 1}}, 15, 0, 1.0f},
    {-295, top_left, {286, 6, 309, 21}, kick, {2, {337, 126}}, 15, 0, 0.0f, 0.0f},
    {-301, header, {286, 0, 309, 15}, kick, {2, {337, 126}}, 15, 0, none},
    {-306, strip, {181, 5, 220, 20}, kick, {2, {297, 126}}, 15, 0, 0.0f},
    {-307, strip, {286, 5, 309, 20}, kick, {2, {337, 126}}, 15, 0, 0.0f},
    {-320, strip, {129, 5, 175, 20}, kick, {2, {361, 126}}, 15, 0, 0.0f},
    {-327, strip, {242, 5, 280, 20}, on_off, {2, {297, 157}}, 15, 0, 0.0f},
    {-330, top_left, {297, 26, 309, 41}, kick, {2, {201, 95}}, 15, 0x2000000, none},
    {-331, top_left, {268, 27, 309, 40}, kick, {2, {129, 26}}, 13, 0x2000000, none, none, true},
    {-332, top_left, {211, 58, 264, 73}, on_off, {2, {226, 95}}, 15, 0, 0.0f, 0.0f},
    {-409, top_left, {198, 6, 268, 21}, on_off, {2, {47, 202}}, 15, 0, none},
    {-412, strip, {88, 156, 122, 171}, on_off, {2, {386, 157}}, 15, 0, none},
    // The default controller switches show their images the other way round.
    {-415, strip, {88, 27, 122, 42}, on_off, {2, {386, 157}}, 15, 64, none},
    {-416, strip, {88, 45, 122, 60}, on_off, {2, {386, 157}}, 15, 64, none},
    {-444, top_left, {98, 8, 168, 21}, on_off, {2, {35, 26}}, 13, 0, none, none, true},
    {-445, strip, {114, 406, 122, 412}, kick, {2, {127, 173}}, 6, 0, none},
    {-446, strip, {114, 412, 122, 418}, kick, {2, {136, 173}}, 6, 0, none},
};

// ---- the lamps and the meters ---------------------------------------------------------------------
//   tag, container, rect, strip and first image, images, image height, hold, fall, default, value
const lamp_row column_lamps[] = {
    // The warning lamp: full for 500 ms, then a tenth darker every 100 ms.
    {-303, strip, {61, 81, 66, 96}, {2, {61, 95}}, 2, 15, 500, 1010, 0.0f, none},
    // The note lamp: dark again 100 ms after the last note.
    {-408, top_left, {268, 6, 280, 21}, {2, {118, 202}}, 2, 15, 10, 100, none, 0.0f},
};

//   tag, rect, unlit image, rows down to the lit image
const meter_row column_meters[] = {
    {-292, {11, 43, 308, 49}, {2, {25, 1}}, 12},
    {-293, {11, 49, 308, 55}, {2, {25, 7}}, 12},
};

// ---- what the column reads of the project ----------------------------------------------------------

// A value of the project as a control value: a non-finite one gives 0, the rest is held to 0..1.
float column_unit(double x) {
    if (!std::isfinite(x)) return 0.0f;
    return float(std::clamp(x, 0.0, 1.0));
}

struct project_reading {
    float volume = 0.0f;
    float pitch = 0.5f;
    float reference_pitch = 0.5f;
    float layer_set = 0.0f;
};

project_reading read_project(sampler_engine& engine) {
    project_reading r;
    // One read per hold of the region.
    const double volume_db = in_engine_section(engine, [&] { return double(engine.get_project().get_volume()); });
    const double pitch = in_engine_section(engine, [&] { return double(engine.get_project().get_transpose()); });
    const double hertz = in_engine_section(engine, [&] { return double(engine.get_project().get_reference_pitch()); });
    const int32_t set = in_engine_section(engine, [&] { return engine.get_project().get_selected_multi_position(); });
    r.volume = column_unit((volume_db + 120.0) / 132.0);
    r.pitch = column_unit((pitch + 60.0) / 120.0);
    r.reference_pitch = column_unit((hertz - 380.0) / 120.0);
    r.layer_set = column_unit(double(set) / 15.0);
    return r;
}

// ---- making the rows -------------------------------------------------------------------------------

void make_display(construction_plan& plan, const display_row& r, std::optional<float> value) {
    value_display_spec s = display_form_of(r);
    s.then.value = value;
    build_value_display(plan, s);
}

menu_holder make_model(construction_plan& plan, menu_model model) {
    CVSTEffectEditor& e = plan.editor();
    void* owner = e.menu_owner_block.data();
    switch (model) {
    case menu_model::key_range_bottom: return make_menu<key_range_bottom_key_menu>(owner, &e.engine, 0);
    case menu_model::key_range_top: return make_menu<key_range_top_key_menu>(owner, &e.engine, 127);
    case menu_model::project_pitch_options: return make_menu<project_pitch_options>(owner, &e.engine);
    case menu_model::layer_set_pitch_options: return make_menu<layer_set_pitch_options>(owner, &e.engine);
    // The selected layer's channel layout.
    case menu_model::pending_channel_output_options:
        return make_menu<layer_output_channels_options>(&e.engine, &e, owner);
    // The selected layer's data source and Elastique playback, and its RAM cleaner.
    case menu_model::pending_layer_data_mode_1: return make_menu<layer_data_mode_option_menu>(owner, true, 1, e.engine, e);
    case menu_model::pending_layer_data_mode_2: return make_menu<layer_data_mode_option_menu>(owner, true, 2, e.engine, e);
    // The project's documents and preferences; its messages go to the editor.
    case menu_model::pending_project_option_menu_ex:
        return make_menu<project_option_menu_ex>(document_menu_sources_of(e.engine, e.global_browser_info.get()), e.engine,
                                                 &e, owner);
    }
    return {};
}

void make_menu_row(construction_plan& plan, const menu_row& r) {
    option_menu_spec s;
    s.tag = r.tag;
    s.into = r.into;
    s.rect = r.rect;
    s.background = r.background;
    s.pressed_bitmap = r.pressed_bitmap;
    s.hover_at = r.hover_at;
    s.style = r.style;
    s.fill = r.fill.resolve();
    s.pressed_fill = r.pressed_fill.resolve();
    s.text_colour = r.text.resolve();
    s.hover_text_colour = r.hover_text.resolve();
    s.text_offset = r.text_offset;
    s.font_size = r.font_size;
    s.align = r.align;
    s.initial_text = r.initial_text;
    s.drag_stepping = r.drag_stepping;
    s.step_pixels = r.step_pixels;
    s.popup_offset = r.popup_offset;
    // The control takes its own reference; the holder drops the construction's.
    const menu_holder model = make_model(plan, r.model);
    if (r.kind == menu_class::vst_option_menu)
        build_option_menu(plan, s, model.get());
    else
        build_dynamic_option_menu(plan, s, model.get());
}

void make_button(construction_plan& plan, const button_row& r) { build_button_row(plan, r); }

void make_lamp(construction_plan& plan, const lamp_row& r) {
    peak_lamp_spec s;
    s.tag = r.tag;
    s.into = r.into;
    s.rect = r.rect;
    s.strip = r.strip;
    s.images = r.images;
    s.image_height = r.image_height;
    s.hold = r.hold;
    s.fall = r.fall;
    s.then.default_value = r.default_value;
    s.then.value = r.value;
    build_peak_lamp(plan, s);
}

void make_meter(construction_plan& plan, const meter_row& r) {
    // Range 1 from 0, segments of 3 pixels, horizontal; no listener.
    auto* meter = new VST::quendel::vu_meter(r.rect, r.tag, plan.bitmap(r.unlit.bitmap), r.unlit.at, r.lit_offset, 1.0f,
                                             0.0f, 3, 9, nullptr);
    meter->meter_on = true;
    plan.place(-r.tag, top_left, meter, set_values(0.0f, 0.0f));
}

// The selector of the sixteen layer sets: 8 columns of 2 rows, each cell drawn from the look of
// its set (empty, selected, holding layers).
void make_layer_set_selector(construction_plan& plan, float value) {
    CVSTEffectEditor& e = plan.editor();
    auto* selector = new layer_set_switch_2d(layer_set_rect, plan.listener(), -300, plan.bitmap(2), plan.bitmap(2),
                                             layer_set_empty, layer_set_selected, layer_set_used, 8, 2, &e.engine);
    plan.place(300, header, selector, set_values(value, std::nullopt));
}

void make_search_field(construction_plan& plan) {
    CVSTEffectEditor& e = plan.editor();
    text_field_spec s;
    s.tag = -329;
    s.into = top_left;
    s.rect = search_rect;
    s.background = {2, search_look};
    s.second = {2, search_editing_look};
    s.text_colour = palette(7, 2);
    s.editing_colour = fixed_colour::dark_grey;
    s.fill = palette(7, 2);
    s.selection = palette(7, 2);
    s.fifth_colour = fixed_colour::white;
    s.initial_text = "empty";
    s.max_length = 31;
    s.text_offset = {3, 0};
    s.align = 0;
    build_text_field<search_text_edit>(plan, s, &e.engine);
}

void make_layer_picture(construction_plan& plan) {
    CVSTEffectEditor& e = plan.editor();
    // The layer picture menu, made once for the editor's life.
    const menu_holder pictures = make_menu<layer_image_menu>(e.engine, e.menu_owner_block.data());
    auto* control = new layer_image_menu_control(picture_rect, plan.listener(), -420, &e.engine, pictures.get(),
                                                 plan.bitmap(1), plan.bitmap(layer_pictures_bitmap), picture_field, 0,
                                                 construction_font, fixed_colour::white, CPoint(), 10, 1, CPoint(),
                                                 CPoint(), fixed_colour::white, CPoint(), CPoint());
    plan.place(420, strip, control);
}

// The layer list (layer_edit_view): the selected layer set's slots beside the pages.
void make_layer_list(construction_plan& plan) {
    CVSTEffectEditor& e = plan.editor();
    layer_strip_setup setup;
    setup.bitmap = plan.bitmap(2);
    setup.row_origin = CPoint(433, 92);
    setup.font_name = construction_font;
    setup.font_size = 8;
    const CColor plain_text = palette(12, 2);
    const CColor selected_text = palette(22, 2);
    setup.state_colours = {plain_text, selected_text, selected_text, selected_text, plain_text};
    setup.alternative_unselected = palette(27, 7);
    setup.alternative_selected = palette(17, 2);
    setup.midi_text = palette(72, 7);
    setup.layer_options = e.shared_menus.get_layer_options();
    setup.menu_owner = e.menu_owner_block.data();
    setup.engine = &e.engine;
    setup.pools = &e.audio_pools;
    if (oberlune::global_data* global = e.engine.get_services().host.global_data) setup.recent = &global->get_hd_access();
    setup.settings = &e.settings;
    setup.audio_import = e.audio_import.get();
    setup.alerts = &e.alerts;
    setup.editor = &e;
    layer_list_scroll_setup scroll;
    scroll.background = plan.bitmap(1);
    scroll.handle = plan.bitmap(2);
    scroll.listener = plan.listener();
    auto* list = new layer_edit_view(layer_list_rect, plan.bitmap(1), CPoint(130, 158), setup, scroll);
    plan.place(304, strip, list);
    plan.keep(e.layer_edit_view, list);
}

} // namespace

std::span<const display_row> displays() { return column_displays; }
std::span<const menu_row> menus() { return column_menus; }
std::span<const button_row> buttons() { return column_buttons; }
std::span<const lamp_row> lamps() { return column_lamps; }
std::span<const meter_row> meters() { return column_meters; }

CPoint window_origin(container_id c) {
    switch (c) {
    case container_id::left_strip: return {0, 135};
    case container_id::left_header: return {0, 78};
    case container_id::page_0: return {320, 49};
    case container_id::top_bar: return {320, 0};
    default: return {0, 0};
    }
}

value_display_spec display_form_of(const display_row& r) {
    value_display_spec s;
    s.tag = r.tag;
    s.into = r.into;
    s.rect = r.rect;
    s.kind = r.kind;
    s.scale = r.range.scale;
    s.offset = r.range.offset;
    s.steps = r.range.steps;
    s.origin = r.range.origin;
    s.coarse = r.range.coarse;
    s.formatter = r.formatter;
    s.align = r.align;
    s.max_length = r.max_length;
    s.text_colour = r.text.resolve();
    s.fill = r.fill.resolve();
    s.highlight_fill = r.highlight_fill.resolve();
    s.active_colour = r.active.resolve();
    s.text_offset = r.text_offset;
    s.background = r.background;
    s.extra = r.extra;
    s.extra_at = r.extra_at;
    s.second = r.second;
    s.third = r.third;
    s.style = r.style;
    s.drag_pixels = r.drag_pixels;
    s.fine_drag_pixels = r.fine_drag_pixels;
    s.target = r.target;
    s.then.default_value = r.default_value;
    s.then.value = r.value;
    s.then.hidden = r.hidden;
    s.then.shown = r.shown;
    return s;
}

void build_button_row(construction_plan& plan, const button_row& r) {
    button_spec s;
    s.tag = r.tag;
    s.into = r.into;
    s.rect = r.rect;
    s.strip = r.strip;
    s.image_height = r.image_height;
    s.style = r.style;
    s.then.default_value = r.default_value;
    s.then.value = r.value;
    s.then.hidden = r.hidden;
    if (r.kind == button_class::kick)
        build_kick_button(plan, s);
    else
        build_on_off_button(plan, s);
}

} // namespace VST::quendel::left_column

namespace VST::quendel {

void construct_left_column(construction_plan& plan) {
    using namespace left_column;
    const project_reading project = read_project(plan.editor().engine);
    // The values the column computes from the project; the others come with their rows.
    const std::pair<int32_t, float> computed[] = {
        {-289, project.volume}, {-290, project.pitch}, {-322, project.reference_pitch}};
    for (const display_row& r : displays()) {
        std::optional<float> value = r.value;
        for (const auto& [tag, v] : computed)
            if (tag == r.tag) value = v;
        make_display(plan, r, value);
    }
    for (const menu_row& r : menus()) make_menu_row(plan, r);
    for (const button_row& r : buttons()) make_button(plan, r);
    for (const lamp_row& r : lamps()) make_lamp(plan, r);
    for (const meter_row& r : meters()) make_meter(plan, r);

    // -17 steps by decades: 0.01 ms below 100 ms, 0.1 ms from there, 1 ms from 1000 ms.
    plan.after_added(17, [](platform::gui::CView& v) {
        if (auto* c = dynamic_cast<VST::Controls::CVSTControl*>(&v)) c->step_callback = large_value_step;
    });

    make_layer_set_selector(plan, project.layer_set);
    make_search_field(plan);
    make_layer_picture(plan);

    // The layer-set control with its own layer-set menu, for the first set until the update
    // points it at the selected one.
    {
        CVSTEffectEditor& e = plan.editor();
        multi_dropdown_look look;
        look.background = plan.bitmap(1);
        look.pressed_bitmap = plan.bitmap(46);
        look.back_offset = CPoint(5, 79);
        look.back_colour = fixed_colour::grey_182;
        look.text_colour = palette(7, 2);
        look.disabled_text_colour = fixed_colour::grey_182;
        look.font_name = construction_font;
        look.font_size = 12;
        look.text_offset = CPoint(10, 8);
        plan.place(297, header,
                   new multi_dropdown(CRect(5, 1, 207, 32), plan.listener(), -297, look, e.engine, 0,
                                      document_menu_sources_of(e.engine, e.global_browser_info.get()),
                                      e.menu_owner_block.data()));
    }
    make_layer_list(plan);
}

} // namespace VST::quendel
