// Page 3, the alternates and legato page. Above: the selected alternate's options button and
// name, a row of key menus and value displays for each of its two step lists (the main list and
// the counter list), the two lists of sixteen steps with their position markers, and its on/off
// and counter-reset buttons. Below: the selected legato entry's options button, key range and
// ghost key, nine times and percentages in three rows, the section choices, the name and
// section link of the layer's current legato section, its on/off button; and the list button
// that shows page 3's left list. Each table lists its controls in the order of their tags.
//
// The options menus, the step lists' section menus and the legato targets' menus are the layer
// editing's own. Nothing here reads the engine: the page shows its defaults until the editor's
// update writes the layer's values.
#include "editor/core/construct_alternates_page.h"

#include "controls/automation_controls.h"
#include "controls/buttons.h"
#include "controls/key_menus.h"
#include "controls/option_menu_control.h"
#include "controls/param_display_deluxe.h"
#include "editor/core/construction_areas.h"
#include "editor/core/vst_effect_editor.h"
#include "editor/mapping/alternate_name_fields.h"
#include "editor/mapping/alternate_options.h"
#include "editor/mapping/alternate_step_tables.h"
#include "editor/mapping/alternates_section_select.h"
#include "editor/mapping/legato_menus.h"

namespace VST::quendel::alternates_page {

namespace {

using namespace VST::Controls;

constexpr container_id page3 = container_id::page_3;

// The time of a list and its percentage; the three-range time and the percentage to 0.1 of
// the legato editor.
constexpr display_range alternates_short_time{9000, 0, 9000, 0, 10};
constexpr display_range alternates_step_count{15, 1, 15, 0, 1};
constexpr display_range alternates_percentage{100, 0, 100, 0, 1};
constexpr display_range alternates_long_time{99000, 0, 99000, 0, 10};
constexpr display_range legato_time{99000, 0, 9900000, 0, 100};
constexpr display_range legato_signed_time{18000, -9000, 1800000, -900000, 100};
constexpr display_range legato_time_from_2{98998, 2, 9899800, 0, 100};
constexpr display_range legato_signed_percentage{200, -100, 2000, 0, 10};
constexpr display_range legato_percentage{100, 0, 1000, 0, 10};

// ---- the value displays ---------------------------------------------------------------------------
//   tag, rect, text offset, range (scale, offset, steps, origin, coarse), formatter, default
const display_row page_displays[] = {
    // The main list: time, (keys), step count, percentage, time, and the window of two times.
    {-170, {3, 44, 51, 60}, {-4, 0}, alternates_short_time, format_milliseconds, 1.0f / 300},
    {-91, {114, 44, 143, 60}, {-11, 0}, alternates_step_count, format_integer, 0.0f},
    {-92, {144, 44, 179, 60}, {-4, 0}, alternates_percentage, format_percent, 0.0f},
    {-93, {180, 44, 229, 60}, {-4, 0}, alternates_long_time, format_milliseconds, 0.30303f},
    {-94, {240, 44, 288, 60}, {-4, 0}, alternates_long_time, format_milliseconds, 0.0f},
    {-95, {289, 44, 336, 60}, {-4, 0}, alternates_long_time, format_milliseconds, 0.0030303f},
    // The counter list.
    {-171, {339, 44, 388, 60}, {-4, 0}, alternates_short_time, format_milliseconds, 1.0f / 300},
    {-99, {451, 44, 480, 60}, {-11, 0}, alternates_step_count, format_integer, 0.0f},
    {-100, {481, 44, 516, 60}, {-4, 0}, alternates_percentage, format_percent, 0.0f},
    {-101, {517, 44, 568, 60}, {-4, 0}, alternates_long_time, format_milliseconds, 0.0f},
    // The legato entry: start offset, random start range, fade-in time and curve ...
    {-110, {75, 465, 136, 479}, {-9, 0}, legato_time, format_time, 0.000505051f},
    {-111, {137, 465, 199, 479}, {-9, 0}, legato_signed_time, format_time, 0.5f},
    {-112, {200, 465, 263, 479}, {-9, 0}, legato_time_from_2, format_time, 0.00033334f},
    {-113, {264, 465, 315, 479}, {-9, 0}, legato_signed_percentage, format_percent_one_decimal, 0.5f},
    // ... the delay, the chance of the second pair, the fade-out time ...
    {-114, {75, 514, 136, 529}, {-8, 1}, legato_time, format_time, 0.0f},
    {-119, {137, 514, 199, 529}, {-14, 1}, legato_percentage, format_percent_one_decimal, 0.0f},
    {-115, {200, 514, 263, 529}, {-9, 1}, legato_time_from_2, format_time, 0.0f},
    // ... and the fade of the previous note: its time and level.
    {-116, {75, 564, 136, 579}, {-8, 1}, legato_time_from_2, format_time, 0.000383846f},
    {-117, {137, 564, 199, 579}, {-14, 1}, legato_signed_percentage, format_percent_one_decimal, 0.5f},
};

// ---- the key menus, each over its menu made with key 36 ------------------------------------------
//   tag, rect, menu, text offset, drag stepping
const key_menu_row page_key_menus[] = {
    {-88, {52, 44, 79, 60}, key_menu::alternate_bottom, {0, 0}, true},
    {-89, {86, 44, 113, 60}, key_menu::alternate_top, {0, 0}, true},
    {-96, {389, 44, 416, 60}, key_menu::alternate_counter_bottom, {0, 0}, true},
    {-97, {423, 44, 450, 60}, key_menu::alternate_counter_top, {0, 0}, true},
    {-107, {13, 465, 40, 479}, key_menu::legato_bottom, {0, 0}, true},
    {-108, {47, 465, 74, 479}, key_menu::legato_top, {0, 0}, true},
    // A click opens the ghost key's menu; a drag does not step it.
    {-118, {200, 564, 263, 579}, key_menu::legato_ghost, {0, 1}, false},
};

// ---- the section choices of the legato entry and the section link ---------------------------------
//   tag, rect, picture point, choice
const section_choice_row page_section_choices[] = {
    {-106, {321, 497, 561, 512}, {321, 497}, 0},
    {-167, {321, 515, 561, 530}, {321, 515}, 1},
    {-168, {321, 547, 561, 562}, {321, 547}, 2},
    {-169, {321, 565, 561, 580}, {321, 565}, 3},
    // The current legato section's link, kind 4.
    {-274, {321, 456, 561, 471}, {321, 456}, 4},
};

// ---- the automation buttons: one state image 15 rows below the other ------------------------------
//   tag, rect, kick, strip, target (type, group, index)
const automation_button_row page_automation_buttons[] = {
    // The selected alternate's on/off state and its counters' reset (values of an alternate).
    {-222, {430, 4, 472, 19}, false, {235, 154}, {12, 0, 0}},
    {-223, {476, 4, 518, 19}, true, {278, 154}, {12, 0, 1}},
    // The selected legato entry's on/off state (a value of a legato entry).
    {-120, {526, 416, 568, 431}, false, {235, 154}, {13, 0, 0}},
};

const options_button_row page_options_buttons[] = {
    {-82, {5, 4, 82, 19}},
    {-105, {5, 416, 82, 431}},
};

const step_list_row page_step_lists[] = {
    {-86, {32, 88, 272, 408}, 0},
    {-87, {301, 88, 541, 408}, 1},
};

const marker_row page_markers[] = {
    {102, {11, 88, 23, 408}, 0},
    {103, {550, 88, 562, 408}, 1},
};

const name_field_row page_name_fields[] = {
    {-83, {95, 5, 320, 18}, {1, 322}},
    {-275, {95, 417, 300, 430}, {1, 336}},
};

constexpr int32_t alternates_first_key = 36;
constexpr int32_t alternates_name_limit = 31;

// The page's picture at the control's place, unless the row names another point.
CPoint page_point(const CRect& r) { return {r.left, r.top}; }

menu_holder make_key_menu(CVSTEffectEditor& e, key_menu which) {
    void* owner = e.menu_owner_block.data();
    sampler_engine* engine = &e.engine;
    switch (which) {
    case key_menu::alternate_bottom: return make_menu<alternate_bottom_key_menu>(owner, engine, alternates_first_key);
    case key_menu::alternate_top: return make_menu<alternate_top_key_menu>(owner, engine, alternates_first_key);
    case key_menu::alternate_counter_bottom:
        return make_menu<alternate_counter_bottom_key_menu>(owner, engine, alternates_first_key);
    case key_menu::alternate_counter_top:
        return make_menu<alternate_counter_top_key_menu>(owner, engine, alternates_first_key);
    case key_menu::legato_bottom: return make_menu<legato_bottom_key_menu>(owner, engine, alternates_first_key);
    case key_menu::legato_top: return make_menu<legato_top_key_menu>(owner, engine, alternates_first_key);
    case key_menu::legato_ghost: return make_menu<legato_ghost_key_menu>(owner, engine, alternates_first_key);
    }
    return {};
}

void make_key_menu_row(construction_plan& plan, const key_menu_row& r) {
    option_menu_spec s;
    s.tag = r.tag;
    s.into = page3;
    s.rect = r.rect;
    s.background = {page_bitmap, page_point(r.rect)};
    s.pressed_bitmap = sheet_bitmap;
    s.hover_at = key_pressed_look;
    s.text_colour = palette(12, 2);
    s.hover_text_colour = palette(17, 2);
    s.text_offset = r.text_offset;
    s.align = 1;
    s.initial_text = "C 1";
    s.drag_stepping = r.drag_stepping;
    s.step_pixels = 2;
    // The control takes its own reference; the holder drops the construction's.
    const menu_holder keys = make_key_menu(plan.editor(), r.menu);
    build_option_menu(plan, s, keys.get());
}

void make_automation_button(construction_plan& plan, const automation_button_row& r) {
    CVSTEffectEditor& e = plan.editor();
    const dsp::sampler::automation_item item = make_automation_item(r.target);
    const menu_ref menu(e.shared_menus.get_automation_options());
    automation_access* access = e.shared_menus.get_automation_access();
    constexpr int32_t image_height = 15;
    // Offer the custom-control learning on a press, not the panels' own entries.
    if (r.kick) {
        plan.place(-r.tag, page3,
                   new automation_kick_button(r.rect, plan.listener(), r.tag, access, menu, CPoint(), item,
                                              image_height, plan.bitmap(sheet_bitmap), nullptr, r.strip_at, 0, false,
                                              true, false));
    } else {
        plan.place(-r.tag, page3,
                   new automation_on_off_button(r.rect, plan.listener(), r.tag, access, menu, CPoint(), item,
                                                plan.bitmap(sheet_bitmap), nullptr, 0, r.strip_at, image_height,
                                                false, true, false));
    }
}

void make_options_button(construction_plan& plan, const options_button_row& r) {
    option_menu_spec s;
    s.tag = r.tag;
    s.into = page3;
    s.rect = r.rect;
    s.background = {page_bitmap, page_point(r.rect)};
    s.style = 0x100000;
    s.text_colour = fixed_colour::black;
    s.hover_text_colour = palette(12, 2);
    s.font_size = 9;
    s.align = 2;
    // -82 the alternates' menu, -105 the legato entries'; the alerts' parent is the frame.
    CVSTEffectEditor& e = plan.editor();
    void* owner = e.menu_owner_block.data();
    const void* parent_window = e.getFrame();
    const menu_holder options = r.tag == -82
                                    ? make_menu<alternate_options>(nullptr, &e, owner, &e.engine, parent_window)
                                    : make_menu<legato_section_edit_select>(&e, owner, parent_window);
    build_dynamic_option_menu(plan, s, options.get());
}

void make_step_list(construction_plan& plan, const step_list_row& r) {
    // The list holds its section menu for its own life.
    CVSTEffectEditor& e = plan.editor();
    const menu_holder sections = make_menu<alternates_section_select>(nullptr, &e, e.menu_owner_block.data(), r.index);
    auto* list = new step_edit(r.rect, plan.listener(), r.tag, plan.bitmap(sheet_bitmap), plan.bitmap(sheet_bitmap),
                               step_row_look, step_highlight_look, 0, r.index, sections.get(), step_row_height,
                               construction_font, construction_font_size, palette(12, 2), palette(22, 2));
    plan.place(-r.tag, page3, list);
}

void make_marker(construction_plan& plan, const marker_row& r) {
    // No listener and tag 0: a press on the column reaches nobody.
    auto* marker = new alternate_position(r.rect, plan.bitmap(sheet_bitmap), marker_column_look, marker_look, 0,
                                          marker_width, step_row_height, r.index);
    plan.place(r.entry, page3, marker);
}

// The name of the selected alternate (-83) and of the layer's current legato section (-275):
// the text field's arguments, then their own.
void make_name_field(construction_plan& plan, const name_field_row& r) {
    CVSTEffectEditor& e = plan.editor();
    const auto field = [&](auto make) {
        return make(r.rect, plan.listener(), r.tag, plan.bitmap(page_bitmap), page_point(r.rect), 1.0, 0.0, nullptr,
                    CPoint(), plan.bitmap(sheet_bitmap), r.edit_look, palette(7, 2), palette(7, 2),
                    fixed_colour::dark_grey, fixed_colour::black, fixed_colour::white, 0, true, "edit me",
                    alternates_name_limit, construction_font, construction_font_size, CPoint(), 0, 0, -1, nullptr,
                    CPoint(), 0, nullptr, "");
    };
    if (r.tag == -83) {
        // The plug-in object's editing member comes with the layer editing; until then none.
        void* editing_member = nullptr;
        plan.place(-r.tag, page3,
                   field([&](auto&&... a) { return new alternate_text_edit(a..., editing_member, &e.engine); }));
    } else {
        plan.place(-r.tag, page3, field([&](auto&&... a) { return new legato_text_edit(a..., &e.engine); }));
    }
}

// -313: the layer's list flag of page 3, at the section page's list button's place.
void make_list_button(construction_plan& plan) {
    button_spec s;
    s.tag = -313;
    s.into = page3;
    s.rect = list_button_rect;
    s.strip = {2, list_button_look};
    s.image_height = list_button_image_height;
    build_on_off_button(plan, s);
}

} // namespace

std::span<const display_row> displays() { return page_displays; }
std::span<const key_menu_row> key_menus() { return page_key_menus; }
std::span<const section_choice_row> section_choices() { return page_section_choices; }
std::span<const automation_button_row> automation_buttons() { return page_automation_buttons; }
std::span<const options_button_row> options_buttons() { return page_options_buttons; }
std::span<const step_list_row> step_lists() { return page_step_lists; }
std::span<const marker_row> markers() { return page_markers; }
std::span<const name_field_row> name_fields() { return page_name_fields; }

void make_display(construction_plan& plan, const display_row& r) {
    value_display_spec s;
    s.tag = r.tag;
    s.into = page3;
    s.rect = r.rect;
    s.kind = display_kind::plain;
    s.scale = r.range.scale;
    s.offset = r.range.offset;
    s.steps = r.range.steps;
    s.origin = r.range.origin;
    s.coarse = r.range.coarse;
    s.formatter = r.formatter;
    s.align = 2;
    s.max_length = 8;
    s.text_colour = palette(12, 2);
    s.active_colour = palette(17, 2);
    s.text_offset = r.text_offset;
    s.background = {page_bitmap, r.background_at.value_or(page_point(r.rect))};
    s.extra_at = display_second_look;
    s.second = {sheet_bitmap, display_second_look};
    s.third = {sheet_bitmap, display_edit_look};
    s.then.default_value = r.default_value;
    s.then.hidden = r.hidden;
    build_value_display(plan, s);
}

void make_section_choice(construction_plan& plan, const section_choice_row& r) {
    option_menu_spec s;
    s.tag = r.tag;
    s.into = page3;
    s.rect = r.rect;
    s.background = {page_bitmap, r.background_at};
    s.pressed_bitmap = sheet_bitmap;
    s.style = 0x300000;
    s.text_colour = palette(12, 2);
    s.hover_text_colour = palette(12, 2);
    s.text_offset = {4, 0};
    s.align = 0;
    s.initial_text = "unused";
    s.pressed_at = section_pressed_look;
    s.hover_at = section_pressed_look;
    s.then.hidden = r.hidden;
    // The target r.choice of the selected legato entry; the menu reads the layer on each use.
    CVSTEffectEditor& e = plan.editor();
    const menu_holder sections =
        make_menu<legato_section_select>(&e, e.menu_owner_block.data(), r.choice, &e.engine);
    // "unused" while the menu names nothing (no entry selected, a target that is gone).
    if (VST::Controls::vst_option_menu* choice = build_option_menu(plan, s, sections.get())) {
        choice->empty_text = s.initial_text;
        if (choice->text.empty()) choice->text = choice->empty_text;
    }
}

} // namespace VST::quendel::alternates_page

namespace VST::quendel {

void construct_alternates_page(construction_plan& plan) {
    using namespace alternates_page;
    for (const options_button_row& r : options_buttons()) make_options_button(plan, r);
    for (const name_field_row& r : name_fields()) make_name_field(plan, r);
    for (const step_list_row& r : step_lists()) make_step_list(plan, r);
    for (const key_menu_row& r : key_menus()) make_key_menu_row(plan, r);
    for (const display_row& r : displays()) make_display(plan, r);
    for (const marker_row& r : markers()) make_marker(plan, r);
    for (const section_choice_row& r : section_choices()) make_section_choice(plan, r);
    for (const automation_button_row& r : automation_buttons()) make_automation_button(plan, r);
    make_list_button(plan);
}

} // namespace VST::quendel
