// The mapping browser panel: the zone page's left panel over the user's audio files, which the
// main view shows instead of the page's usual left list while the layer asks for it. Along its
// top the display-options menu, the folder top, refresh, folder-up and option buttons and the
// current folder's line; the file list with its scroll bar; at its foot the mapping model, the
// key and the import button.
//
// The panel's audio browser, its list and its display-options menu, and the import-layout
// menu, belong to subsystems still to come: their places are kept here.
#include "editor/core/construct_mapping_browser.h"

#include "controls/buttons.h"
#include "controls/key_menus.h"
#include "controls/option_menu_control.h"
#include "editor/browser/global_obl_browser_info.h"
#include "editor/core/construction_areas.h"
#include "editor/core/vst_effect_editor.h"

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
     {3, 0}, 0, panel_menu_model::pending_import_menu, "select mapping model", false, 1},
    {-402, {207, 544, 253, 559}, {sheet_bitmap, {85, 1}}, sheet_bitmap, {85, 16}, {85, 16}, {}, 0, pal(7, 2),
     pal(7, 2), {-4, 0}, 1, panel_menu_model::audio_browser_key, "C 1", true, 2},
    // Bits 12, 20 and 23: no item text, the caption only.
    {-443, {5, 2, 160, 15}, {panel_bitmap, {5, 2}}, 0, {5, 2}, {5, 2}, {5, 2}, 0x901000, pal(12, 2), pal(17, 2),
     {22, 1}, 0, panel_menu_model::pending_display_mode, " ", false, 2},
};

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
    // pending: VST::quendel::browser_import_menu (the option menus' import layouts): the
    // option-menu owner; it starts on "chromatic" (769).
    case panel_menu_model::pending_import_menu: return {};
    case panel_menu_model::audio_browser_key:
        return make_menu<audio_browser_key_menu>(owner, &e.engine, 36, e.global_browser_info.get());
    // pending: quendel::audio_browser_display_mode (the content browser's): the option-menu
    // owner and the panel's quendel::audio_browser_info.
    case panel_menu_model::pending_display_mode: return {};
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

} // namespace

std::span<const button_row> buttons() { return panel_buttons; }
std::span<const panel_menu_row> menus() { return panel_menus; }

} // namespace VST::quendel::mapping_browser

namespace VST::quendel {

void construct_mapping_browser(construction_plan& plan) {
    using namespace mapping_browser;
    make_folder_line(plan);
    // pending: quendel::mapping_browser_display (the content browser's audio list of the
    // panel), tag 0 at entry 398, (7, 32, 305, 532) in the panel: the editor's listener, no
    // background, bitmap 85 at (0, 0), style 0, the font, the editor's list colours, size 8,
    // the panel's quendel::audio_browser_info, the sampler engine, the plug-in's browser
    // records and the mapping list's column set, 0.
    plan.pending(list_entry, "quendel::mapping_browser_display");
    for (const button_row& r : buttons()) make_panel_button(plan, r);
    for (const panel_menu_row& r : menus()) make_panel_menu(plan, r);
    // pending: VST::Controls::slider -531, (305, 33, 314, 532) in the panel, bitmap 86 at
    // (305, 33), handle 2 at (415, 1), style 2, caps 9 by 7, on the vertical scroll model of the
    // panel's quendel::audio_browser_info (the list's own), redrawn with the list.
    plan.pending(-scroll_bar_tag, "VST::Controls::slider over quendel::audio_browser_info");
}

} // namespace VST::quendel
