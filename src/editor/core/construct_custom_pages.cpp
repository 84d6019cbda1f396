// Page 0's custom control pages: every layer carries 64 custom knobs and 64 custom buttons,
// shown eight knobs and eight buttons to a page; each knob and button has its name above it,
// each knob its value below. The eight pages lie on top of each other in the page-0 container;
// page 1 is shown, the others hidden, until the custom-control update shows the page the
// selected layer keeps. Beside them the page menu and the preset menu of the layer's
// custom-control automation, whose models come with the option menus of the quick edit page.
//
// Every knob, value display and button writes its custom control's value through its
// automation item (target type 10); the names carry none.
#include "editor/core/construct_custom_pages.h"

#include "controls/automation_controls.h"
#include "controls/option_menu_control.h"
#include "controls/value_formatters.h"
#include "editor/core/construction_areas.h"
#include "editor/core/vst_effect_editor.h"
#include "editor/menus/quick_edit_page_menu.h"
#include "editor/menus/quick_edit_presets_menu.h"
#include "editor/panels/custom_panel_controls.h"

namespace VST::quendel::custom_pages {

namespace {

using namespace VST::Controls;

constexpr container_id custom_page_container = container_id::page_0;

// Page 1 keeps its value displays last; the other pages run in the order of the rows.
int32_t custom_block_of(int32_t page, row_kind row) {
    if (page == 0) {
        switch (row) {
        case row_kind::knob_label: return 0;
        case row_kind::knob: return 1;
        case row_kind::button_label: return 2;
        case row_kind::button: return 3;
        case row_kind::display: return 4;
        }
    }
    return int32_t(row);
}

bool custom_is_button_row(row_kind row) { return row == row_kind::button_label || row == row_kind::button; }

dsp::sampler::automation_item custom_item(int32_t custom_control) {
    return make_automation_item({dsp::sampler::automation_item::target_custom_control, 0, custom_control});
}

// The custom panels' colour table of the editor: the eight style colours, then the colour of
// a control nothing uses (the skin colours 22 to 30).
custom_text_edit::colour_table custom_name_colours(const CVSTEffectEditor& e) {
    custom_text_edit::colour_table colours;
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = e.skin_colours.entries[22 + i];
    return colours;
}

// Knobs, displays and buttons start at 0; the pages after the first are hidden at once.
after_adding custom_after_adding(int32_t page, bool valued) {
    after_adding then;
    if (valued) then.default_value = 0.0f;
    then.hidden = page > 0;
    return then;
}

// The automation menu offers no custom-control learning on a custom control, but its
// custom-control section (colour, note, names).
constexpr bool custom_offer_learn = false;
constexpr bool custom_offer_section = true;

void custom_make_name(construction_plan& plan, int32_t page, row_kind row, int32_t column) {
    CVSTEffectEditor& e = plan.editor();
    text_field_spec s;
    s.tag = -entry_of(page, row, column);
    s.into = custom_page_container;
    s.rect = rect_of(row, column);
    s.background = {page_bitmap, {s.rect.left, s.rect.top}};
    s.second = name_selection;
    s.text_colour = palette(62, 7);
    s.editing_colour = palette(17, 2);
    s.fill = fixed_colour::dark_grey;
    s.selection = fixed_colour::black;
    s.fifth_colour = palette(12, 2);
    s.style = 0;
    s.editable = true;
    s.max_length = name_length;
    s.text_offset = CPoint(1, 0);
    s.align = 1;
    s.then = custom_after_adding(page, false);
    build_text_field<custom_text_edit>(plan, s, &e.engine, custom_name_colours(e),
                                       custom_control_of(page, row, column));
}

void custom_make_knob(construction_plan& plan, int32_t page, int32_t column) {
    CVSTEffectEditor& e = plan.editor();
    const CRect rect = rect_of(row_kind::knob, column);
    const int32_t tag = -entry_of(page, row_kind::knob, column);
    // The item is a temporary: the knob keeps its own copy.
    const automation_item item = custom_item(custom_control_of(page, row_kind::knob, column));
    auto* knob = new custom_automation_knob(
        &e.engine, knob_column_width, rect, plan.listener(), tag, e.shared_menus.get_automation_access(),
        menu_ref(e.shared_menus.get_automation_options()), CPoint(), item, knob_frames, knob_frame_height, 1270.0f,
        0.0f, plan.bitmap(knob_strip), nullptr, -150, 150, CPoint(), false, 0u, custom_offer_learn,
        custom_offer_section);
    knob->base_offset = CPoint();
    plan.place(-tag, custom_page_container, knob, custom_after_adding(page, true));
}

void custom_make_display(construction_plan& plan, int32_t page, int32_t column) {
    CVSTEffectEditor& e = plan.editor();
    const CRect rect = rect_of(row_kind::display, column);
    const int32_t tag = -entry_of(page, row_kind::display, column);
    const automation_item item = custom_item(custom_control_of(page, row_kind::display, column));
    const CPoint corner(rect.left, rect.top);
    platform::gui::CBitmap* sheet = plan.bitmap(display_selection.bitmap);
    const std::string no_text;
    // Its text in palette (12, 2) while an assignment uses the custom control, (27, 2) otherwise.
    auto* display = new custom_automation_param_display(
        &e.engine, palette(12, 2), palette(27, 2), rect, plan.listener(), tag, e.shared_menus.get_automation_access(),
        menu_ref(e.shared_menus.get_automation_options()), CPoint(), item, plan.bitmap(page_bitmap), nullptr, 100.0,
        0.0, 1000.0, 0.0, 10.0, sheet, 0u, 2, 3, construction_font, palette(12, 2), palette(117, 2), palette(32, 2),
        palette(112, 2), fixed_colour::grey_182, fixed_colour::grey_192, CPoint(1, 0), construction_font_size, 1,
        format_percent_one_decimal, true, corner, corner, display_selection.at, palette(17, 2), sheet,
        display_selection.at, nullptr, CPoint(), no_text, 6, fixed_colour::white, 0, -1, 0, nullptr,
        custom_offer_learn, custom_offer_section);
    plan.place(-tag, custom_page_container, display, custom_after_adding(page, true));
}

void custom_make_button(construction_plan& plan, int32_t page, int32_t column) {
    CVSTEffectEditor& e = plan.editor();
    const CRect rect = rect_of(row_kind::button, column);
    const int32_t tag = -entry_of(page, row_kind::button, column);
    const automation_item item = custom_item(custom_control_of(page, row_kind::button, column));
    auto* button = new custom_automation_on_off_button(
        &e.engine, button_column_width, rect, plan.listener(), tag, e.shared_menus.get_automation_access(),
        menu_ref(e.shared_menus.get_automation_options()), CPoint(), item, plan.bitmap(button_bitmap), nullptr, 0u,
        CPoint(), button_image_height, false, custom_offer_learn, custom_offer_section);
    button->base_offset = CPoint();
    plan.place(-tag, custom_page_container, button, custom_after_adding(page, true));
}

void custom_make_page(construction_plan& plan, int32_t page) {
    for (int32_t k = 0; k < columns; ++k) {
        custom_make_name(plan, page, row_kind::knob_label, k);
        custom_make_knob(plan, page, k);
        custom_make_display(plan, page, k);
        custom_make_name(plan, page, row_kind::button_label, k);
        custom_make_button(plan, page, k);
    }
}

option_menu_spec custom_menu_spec(int32_t tag, const CRect& rect, const CPoint& look, const CPoint& pressed_look,
                                  uint32_t style, const CPoint& text_offset, const char* caption) {
    option_menu_spec s;
    s.tag = tag;
    s.into = custom_page_container;
    s.rect = rect;
    s.background = {8, look};
    s.pressed_bitmap = 8;
    s.style = style;
    s.fill = fixed_colour::grey_182;
    s.pressed_fill = fixed_colour::grey_182;
    s.text_colour = palette(12, 2);
    s.text_offset = text_offset;
    s.align = 2;
    s.initial_text = caption;
    s.step_pixels = 1;
    s.pressed_at = pressed_look;
    s.hover_at = pressed_look;
    s.hover_text_colour = palette(12, 2);
    s.disabled_at = pressed_look;
    return s;
}

} // namespace

int32_t custom_control_of(int32_t page, row_kind row, int32_t column) {
    return 16 * page + (custom_is_button_row(row) ? 8 : 0) + column;
}

int32_t entry_of(int32_t page, row_kind row, int32_t column) {
    return page_bases[std::size_t(page)] + 8 * custom_block_of(page, row) + column;
}

CRect rect_of(row_kind row, int32_t column) {
    const int32_t x = column_step * column;
    switch (row) {
    case row_kind::knob_label: return {7 + x, 209, 74 + x, 221};
    case row_kind::knob: return {21 + x, 230, 61 + x, 270};
    case row_kind::display: return {7 + x, 278, 76 + x, 291};
    case row_kind::button_label: return {7 + x, 305, 74 + x, 317};
    case row_kind::button: return {14 + x, 324, 69 + x, 343};
    }
    return {};
}

int32_t page_of_entry(int32_t entry) {
    for (int32_t p = 0; p < page_count; ++p)
        if (entry >= page_bases[std::size_t(p)] && entry < page_bases[std::size_t(p)] + entries_per_page) return p;
    return -1;
}

} // namespace VST::quendel::custom_pages

namespace VST::quendel {

void construct_custom_pages(construction_plan& plan) {
    using namespace custom_pages;
    for (int32_t p = 0; p < page_count; ++p) custom_make_page(plan, p);

    // The custom-control automation presets, titled "please select...".
    const menu_holder presets = make_menu<quick_edit_presets_base_menu>(
        plan.editor().engine, &plan.editor(), "com.files.main/presets/Custom Control Automation",
        plan.editor().menu_owner_block.data(), "", "qwp");
    build_option_menu(plan,
                      custom_menu_spec(preset_menu_tag, preset_menu_rect, preset_menu_look, preset_menu_pressed_look,
                                       0x900000, {-8, 0}, " "),
                      presets.get());
    // The quick-edit page, "page 1" to "page 8".
    build_option_menu(plan,
                      custom_menu_spec(page_menu_tag, page_menu_rect, page_menu_look, page_menu_pressed_look,
                                       0x800000, {-6, 0}, "page 1"),
                      make_menu<quick_edit_custom_controls_page_mode>(plan.editor().menu_owner_block.data(),
                                                                      plan.editor().engine).get());
}

} // namespace VST::quendel
