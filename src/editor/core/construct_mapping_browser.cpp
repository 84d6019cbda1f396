// The mapping browser panel: the zone page's left panel over the user's audio files, which the
// main view shows instead of the page's usual left list while the layer asks for it. Along its
// top the display-options menu, the folder top, refresh, folder-up and option buttons and the
// current folder's line; the file list with its scroll bar; at its foot the mapping model, the
// key and the import button.
//
// The list, its scroll bar and the display-options menu work on the editor's mapping audio
// browser, which outlives every opening.
#include "editor/core/construct_mapping_browser.h"

#include "controls/buttons.h"
#include "controls/key_menus.h"
#include "controls/option_menu_control.h"
#include "controls/slider.h"
#include "editor/browser/global_obl_browser_info.h"
#include "editor/browser/mapping_browser_display.h"
#include "editor/browser/mapping_browser_menus.h"
#include "editor/core/construction_areas.h"
#include "editor/core/vst_effect_editor.h"
#include "editor/menus/browser_import_menu.h"

namespace VST::quendel::mapping_browser {

namespace {

using namespace VST::Controls;
using left_column::button_class;
using left_column::pal;

constexpr container_id panel = container_id::page_2_left;
constexpr std::optional<float> none = std::nullopt;

// ---- the buttons, in tag order ------------------------------------------------------------------
//   tag, container, rect, class, strip and first image, image height, style, default
const button_row panel_buttons[] = {
    // Folder up, and back to the top folder.
    {-399, panel, {246, 2, 276, 15}, button_class::kick, {sheet_bitmap, {132, 59}}, 13, 0, none},
    {-400, panel, {171, 2, 201, 15}, button_class::kick, {sheet_bitmap, {163, 59}}, 13, 0, none},
    // Import the chosen files into the current layer.
    {-403, panel, {260, 544, 309, 559}, button_class::kick, {sheet_bitmap, {132, 1}}, 15, 0, none},
    // The panel's audio browser option, and refresh.
    {-410, panel, {279, 2, 309, 15}, button_class::on_off, {sheet_bitmap, {178, 32}}, 13, 0, none},
    {-425, panel, {204, 2, 243, 15}, button_class::kick, {sheet_bitmap, {209, 32}}, 13, 0, none},
};

// ---- the option menus, all with fill grey 182 twice -------------------------------------------------
//   tag, rect, normal image, pressed bitmap, pressed, hover and disabled looks, style, text
//   colour, hover text colour, text offset, align, model, caption, drag stepping, step
const panel_menu_row panel_menus[] = {
    {-401, {74, 544, 202, 559}, {sheet_bitmap, {1, 47}}, sheet_bitmap, {1, 62}, {1, 62}, {}, 0, pal(7, 2), pal(7, 2),
     {3, 0}, 0, panel_menu_model::import_menu, "select mapping model", false, 1},
    {-402, {207, 544, 253, 559}, {sheet_bitmap, {85, 1}}, sheet_bitmap, {85, 16}, {85, 16}, {}, 0, pal(7, 2),
     pal(7, 2), {-4, 0}, 1, panel_menu_model::audio_browser_key, "C 1", true, 2},
    // Bits 12, 20 and 23: no item text, the caption only.
    {-443, {5, 2, 160, 15}, {panel_bitmap, {5, 2}}, 0, {5, 2}, {5, 2}, {5, 2}, 0x901000, pal(12, 2), pal(17, 2),
     {22, 1}, 0, panel_menu_model::display_mode, " ", false, 2},
};

::quendel::audio_browser_info& mapping_state(construction_plan& plan, int32_t entry) {
    CVSTEffectEditor& e = plan.editor();
    if (!e.mapping_browser_info) throw construction_error(entry, "the editor holds no mapping browser information");
    return *e.mapping_browser_info;
}

void make_panel_button(construction_plan& plan, const button_row& r) {
    button_spec s;
    s.tag = r.tag;
    s.into = r.into;
    s.rect = r.rect;
    s.strip = r.strip;
    s.image_height = r.image_height;
    s.style = r.style;
    if (r.kind == button_class::kick)
        build_kick_button(plan, s);
    else
        build_on_off_button(plan, s);
}

menu_holder make_panel_model(construction_plan& plan, panel_menu_model model) {
    CVSTEffectEditor& e = plan.editor();
    void* owner = e.menu_owner_block.data();
    switch (model) {
    // It starts on "chromatic" (769).
    case panel_menu_model::import_menu: return make_menu<browser_import_menu>(owner);
    case panel_menu_model::audio_browser_key:
        return make_menu<audio_browser_key_menu>(owner, &e.engine, 36, e.global_browser_info.get());
    case panel_menu_model::display_mode:
        return make_menu<::quendel::audio_browser_display_mode>(owner, &mapping_state(plan, 443));
    }
    return {};
}

void make_panel_menu(construction_plan& plan, const panel_menu_row& r) {
    option_menu_spec s;
    s.tag = r.tag;
    s.into = panel;
    s.rect = r.rect;
    s.background = r.normal;
    s.pressed_bitmap = r.pressed_bitmap;
    s.style = r.style;
    s.text_colour = r.text.resolve();
    s.hover_text_colour = r.hover_text.resolve();
    s.text_offset = r.text_offset;
    s.align = r.align;
    s.initial_text = r.caption;
    s.drag_stepping = r.drag_stepping;
    s.step_pixels = r.step_pixels;
    s.pressed_at = r.pressed_look;
    s.hover_at = r.hover_look;
    s.disabled_at = r.disabled_look;
    const menu_holder model = make_panel_model(plan, r.model);
    build_option_menu(plan, s, model.get());
}

// -396: the folder the panel shows, which the mapping browser's update writes; it only shows.
void make_folder_line(construction_plan& plan) {
    text_field_spec s;
    s.tag = folder_tag;
    s.into = panel;
    s.rect = folder_rect;
    s.background = {panel_bitmap, {folder_rect.left, folder_rect.top}};
    s.second = {folder_edit_bitmap, folder_edit_look};
    s.text_colour = palette(12, 2);
    s.editing_colour = palette(17, 2);
    s.fill = fixed_colour::dark_grey;
    s.selection = fixed_colour::black;
    s.fifth_colour = palette(12, 2);
    s.editable = false;
    s.initial_text = "text";
    s.max_length = 128;
    s.text_offset = {4, -1};
    build_text_field<text_edit>(plan, s);
}

// 398: the panel's file list, two columns, no headline.
::quendel::mapping_browser_display* make_file_list(construction_plan& plan) {
    CVSTEffectEditor& e = plan.editor();
    ::quendel::audio_browser_info& model = mapping_state(plan, list_entry);
    const auto& c = e.list_colours.colours;
    const ::quendel::browser_list_colours colours{c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]};
    auto* list = new ::quendel::mapping_browser_display(list_rect, plan.listener(), plan.bitmap(sheet_bitmap),
                                                        CPoint(), 0, construction_font, colours,
                                                        e.list_colours.font_size, model, e.engine, e.getEffect(),
                                                        e.mapping_columns, false);
    return plan.place(list_entry, panel, list);
}

// -531: the list's scroll bar, on the list's own vertical model.
void make_list_scroll_bar(construction_plan& plan, ::quendel::mapping_browser_display* list) {
    auto* bar = new slider(scroll_bar_rect, plan.listener(), scroll_bar_tag, plan.bitmap(panel_bitmap),
                           plan.bitmap(2), nullptr, CPoint(scroll_bar_rect.left, scroll_bar_rect.top), false, 2, 0, 9,
                           7, CPoint(415, 1), &list->vertical_scroll);
    plan.place(-scroll_bar_tag, panel, bar);
}

} // namespace

std::span<const button_row> buttons() { return panel_buttons; }
std::span<const panel_menu_row> menus() { return panel_menus; }

} // namespace VST::quendel::mapping_browser

namespace VST::quendel {

void construct_mapping_browser(construction_plan& plan) {
    using namespace mapping_browser;
    make_folder_line(plan);
    ::quendel::mapping_browser_display* list = make_file_list(plan);
    for (const button_row& r : buttons()) make_panel_button(plan, r);
    for (const panel_menu_row& r : menus()) make_panel_menu(plan, r);
    make_list_scroll_bar(plan, list);
}

} // namespace VST::quendel
