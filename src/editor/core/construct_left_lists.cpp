// The left lists, which take the left header's and the left strip's place on a page whose list
// flag the current layer has on: the modules of the selection beside page 1, the alternates
// above the legato entries beside page 3, the surround outputs beside page 0 (never shown: the
// page switch has no flag for it). Each list lies in a scrolling frame, which the control table
// holds at 316 to 319 in that order. The page-6 left panel gets the mixer's options button and
// the place of the selected mixer channels' list.
//
// Each list keeps its own reference to the editor's shared automation menu: the construction
// holds one for each list's making and drops it afterwards, so that the menu's count is where it
// was once the editor closes.
#include "editor/core/construct_left_lists.h"

#include <memory>
#include <type_traits>

#include "controls/mapping_lists.h"
#include "controls/option_menu_control.h"
#include "editor/core/construction_areas.h"
#include "editor/core/vst_effect_editor.h"
#include "editor/mapping/mapping_list_frame.h"  // the lists' rows and scrolling
#include "editor/mixer/mixer_channels_display_edit.h"

namespace VST::quendel::left_lists {

namespace {

constexpr container_id list_1 = container_id::left_list_1;
constexpr container_id list_3 = container_id::left_list_3;
constexpr container_id list_0 = container_id::left_list_0;

// The frames lie 18 rows into their container, which starts at row 78 of the window: each
// draws its container's picture at its own window position, and so does its scroll bar.
//   entry, container, frame, its picture, scroll bar, its ground, list, list rectangle
const frame_row list_frames[] = {
    {316, list_1, {7, 18, 314, 562}, {25, {7, 96}}, {298, 1, 307, 544}, {25, {305, 97}}, list_class::modules,
     {0, 0, 298, 544}},
    {317, list_3, {7, 18, 314, 381}, {26, {7, 96}}, {298, 1, 307, 363}, {26, {305, 97}}, list_class::alternates,
     {0, 0, 298, 363}},
    {318, list_3, {7, 408, 314, 562}, {26, {7, 486}}, {298, 1, 307, 154}, {26, {305, 487}}, list_class::legato,
     {0, 0, 298, 154}},
    {319, list_0, {7, 18, 314, 562}, {25, {7, 96}}, {298, 1, 307, 544}, {25, {305, 97}}, list_class::surround,
     {0, 0, 298, 544}},
};

constexpr int32_t lists_name_limit = 31;

// The list of the row's class, with the lists' common values; no list menu of its own.
mapping_sections_display* make_list(construction_plan& plan, const frame_row& r) {
    CVSTEffectEditor& e = plan.editor();
    name_edit_look rename;
    rename.font_name = construction_font;
    rename.font_size = construction_font_size;
    rename.text_color = palette(12, 2);
    rename.max_length = lists_name_limit;
    // Everything that may fail comes before the list is made.
    mapping_list_look look;
    look.font_size = construction_font_size;
    look.text_colour = palette(12, 2);
    look.colours = {palette(2, 7),  palette(17, 2), palette(7, 7),  palette(12, 2),
                    palette(17, 2), palette(12, 7), palette(22, 2), palette(27, 7)};
    look.row_colour = palette(72, 7);
    platform::gui::CBitmap* rows = plan.bitmap(row_bitmap);
    // One reference to the shared automation menu for the call; the list keeps its own.
    const menu_holder automation(e.shared_menus.get_automation_options());
    platform::option_menu::menu* no_list_menu = nullptr;
    const auto make = [&](auto* made_as) -> mapping_sections_display* {
        using list_type = std::remove_pointer_t<decltype(made_as)>;
        return new list_type(r.list_rect, plan.listener(), construction_font, no_list_menu, nullptr, &e.engine, rename,
                             automation.get());
    };
    mapping_sections_display* list = nullptr;
    switch (r.list) {
    case list_class::modules: list = make(static_cast<modules_content_display*>(nullptr)); break;
    case list_class::alternates: list = make(static_cast<alternates_content_display*>(nullptr)); break;
    case list_class::legato: list = make(static_cast<legato_content_display*>(nullptr)); break;
    case list_class::surround: list = make(static_cast<surround_content_display*>(nullptr)); break;
    }
    list->list_look = look;
    list->set_bitmap(1, rows);
    return list;
}

void make_frame(construction_plan& plan, const frame_row& r) {
    mapping_sections_display* list = make_list(plan, r);
    scroll_bar_setup bar;
    bar.rect = r.bar;
    bar.background = plan.bitmap(r.bar_look.bitmap);
    bar.handle = plan.bitmap(handle_bitmap);
    bar.background_offset = r.bar_look.at;
    // Vertical, with the handle's caps 9 wide and 7 high.
    bar.style = 2;
    bar.cap_width = 9;
    bar.cap_height = 7;
    bar.handle_offset = handle_look;
    mapping_sections_display_edit* frame = nullptr;
    try {
        frame = new mapping_sections_display_edit(r.frame, plan.bitmap(r.frame_look.bitmap), r.frame_look.at, 0, bar,
                                                  list);
    } catch (...) {
        list->forget();
        throw;
    }
    attach_mapping_list_parts(*frame);  // the lists' rows and scrolling
    plan.place(r.entry, r.into, frame);
}

// -363: the mixer's options, a button that draws its place of the panel's picture.
void make_mixer_options(construction_plan& plan) {
    option_menu_spec s;
    s.tag = -363;
    s.into = container_id::page_6_left;
    s.rect = mixer_options_rect;
    s.background = {panel_bitmap, {mixer_options_rect.left, mixer_options_rect.top}};
    s.style = 0x100000;
    s.text_colour = fixed_colour::black;
    s.hover_text_colour = palette(12, 2);
    s.font_size = 9;
    s.align = 2;
    // pending: VST::quendel::mixer_edit_options (the mixer views' options menu): the option-menu
    // owner, the sampler engine and the editor's listener. Until it lands the button pops up
    // nothing.
    const menu_holder options;
    build_dynamic_option_menu(plan, s, options.get());
}

// mixer_selected_channels_display_edit: the page-6 left panel's list of the mixer's channels to choose.
void make_selected_channels(construction_plan& plan) {
    CVSTEffectEditor& e = plan.editor();
    mixer_list_setup s;
    s.rect = selected_channels_rect;
    s.background = plan.bitmap(panel_bitmap);
    s.background_origin = selected_channels_look;
    s.display_rect = CRect(0, 0, 291, 188);
    s.display_origin = selected_channels_look;
    s.bar.rect = selected_channels_bar;
    s.bar.background = plan.bitmap(panel_bitmap);
    s.bar.handle = plan.bitmap(handle_bitmap);
    s.bar.background_offset = selected_channels_bar_look;
    s.font_name = construction_font;
    s.font_size = construction_font_size;
    s.colours = {palette(17, 2), palette(2, 7), palette(12, 2), palette(12, 2), palette(17, 2)};
    s.menu_owner = e.menu_owner_block.data();
    s.editor = &e;
    plan.place(328, container_id::page_6_left, new mixer_selected_channels_display_edit(s));
}

} // namespace

std::span<const frame_row> frames() { return list_frames; }

} // namespace VST::quendel::left_lists

namespace VST::quendel {

void construct_left_lists(construction_plan& plan) {
    using namespace left_lists;
    for (const frame_row& r : frames()) make_frame(plan, r);
    // mixer_selected_channels_display_edit: between the left strip's button -327 and the search field -329
    make_selected_channels(plan);
    make_mixer_options(plan);
}

} // namespace VST::quendel
