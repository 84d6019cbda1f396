// The browser page (page 5): the six type tabs, back, forward, refresh and home, the path line,
// the scanning picture, the search field with its recent-searches menu and clear button, the
// audio filter's caption and the per-type option switch along the top; each browser type's
// list under its column headline with a vertical and a horizontal scroll bar, all six sets at
// one place; along the foot the load, add and batch controls of the file types and the
// preview, speed, mapping-model, key and import controls of audio and MIDI files, which the
// page update shows by type. The same run adds the recent layer searches to the top-left panel
// and the layer switches of pages 2 and 3.
//
// The lists, headlines and scroll bars point into the editor's browser holder, which outlives
// every opening; each scroll bar works on the very scroll model of its list (and headline).
#include "editor/core/construct_browser_page.h"

#include "controls/buttons.h"
#include "controls/key_menus.h"
#include "controls/param_display_deluxe.h"
#include "controls/slider.h"
#include "editor/browser/audio_browser_display.h"
#include "editor/browser/browser_search_controls.h"
#include "editor/browser/files_scanning_picture.h"
#include "editor/browser/global_obl_browser_info.h"
#include "editor/browser/layer_browser_display.h"
#include "editor/browser/layer_set_browser_display.h"
#include "editor/browser/mapping_browser_menus.h"
#include "editor/browser/midi_browser_display.h"
#include "editor/browser/obl_browser_headline.h"
#include "editor/browser/project_browser_display.h"
#include "editor/browser/section_browser_display.h"
#include "editor/core/construction_areas.h"
#include "editor/core/vst_effect_editor.h"
#include "editor/menus/browser_batch_option_menu.h"
#include "editor/menus/browser_import_menu.h"
#include "editor/midi/midi_speed_menus.h"
#include "plugin/vst_effect.h"

namespace VST::quendel::browser_page {

namespace {

using namespace VST::Controls;
using left_column::button_class;
using left_column::fixed;
using left_column::pal;

constexpr container_id page5 = container_id::page_5;
constexpr button_class kick = button_class::kick;
constexpr button_class on_off = button_class::on_off;
constexpr std::optional<float> none = std::nullopt;
constexpr uint32_t greyed_when_disabled = 0x80800000;
constexpr uint32_t menu_style = 0x901000;

// ---- the type tabs, left to right: projects, layer sets, layers, sections, MIDI, audio -----------
//   tag, rect, first image in bitmap 10, type
const tab_row page_tabs[] = {
    {-532, {5, 7, 73, 22}, {1, 1}, projects},
    {-533, {78, 7, 146, 22}, {74, 1}, layer_sets},
    {-534, {151, 7, 219, 22}, {147, 1}, layers},
    {-535, {224, 7, 292, 22}, {220, 1}, sections},
    {-536, {297, 7, 365, 22}, {293, 1}, midi_files},
    {-537, {370, 7, 438, 22}, {366, 1}, audio_files},
};

// ---- each type's list and its vertical bar, headline and horizontal bar, in creation order ------
//   type, list entry, vertical bar, headline, horizontal bar, then the kinds' class names
const list_set_row page_list_sets[] = {
    {audio_files, 548, -549, -571, -582, "quendel::audio_browser_display",
     "quendel::obl_browser_headline<quendel::audio_browser_info>", "quendel::audio_browser_info"},
    {layers, 550, -551, -569, -583, "quendel::layer_browser_display",
     "quendel::obl_browser_headline<quendel::layer_browser_info>", "quendel::layer_browser_info"},
    {layer_sets, 552, -553, -568, -584, "quendel::layer_set_browser_display",
     "quendel::obl_browser_headline<quendel::layer_set_browser_info>", "quendel::layer_set_browser_info"},
    {projects, 554, -555, -567, -585, "quendel::project_browser_display",
     "quendel::obl_browser_headline<quendel::project_browser_info>", "quendel::project_browser_info"},
    {sections, 556, -557, -570, -586, "quendel::section_browser_display",
     "quendel::obl_browser_headline<quendel::section_browser_info>", "quendel::section_browser_info"},
    {midi_files, 558, -559, -572, -587, "quendel::midi_browser_display",
     "quendel::obl_browser_headline<quendel::midi_files_browser_info>", "quendel::midi_files_browser_info"},
};

// ---- the buttons -----------------------------------------------------------------------------------
//   tag, container, rect, class, strip and first image, image height, style, default
const button_row page_buttons[] = {
    // Home, refresh and back; -541 is the current type's option, which the page update hides.
    {-538, page5, {108, 32, 140, 51}, kick, {sheet_bitmap, {538, 1}}, 19, 0, none},
    {-539, page5, {72, 32, 104, 51}, kick, {sheet_bitmap, {502, 1}}, 19, 0, none},
    {-540, page5, {5, 32, 37, 51}, kick, {sheet_bitmap, {435, 1}}, 19, greyed_when_disabled, none},
    {-541, page5, {223, 32, 291, 49}, on_off, {sheet_bitmap, {293, 32}}, 17, 0, none},
    // Automatic preview of audio and MIDI files.
    {-542, page5, {6, 573, 55, 588}, on_off, {sheet_bitmap, {235, 98}}, 15, 0, none},
    // Clear or stop the search.
    {-546, page5, {553, 34, 568, 49}, kick, {sheet_bitmap, {508, 67}}, 15, 0, none},
    // Import audio or MIDI files.
    {-562, page5, {520, 573, 569, 588}, kick, {sheet_bitmap, {275, 67}}, 15, 0, none},
    // Forward.
    {-564, page5, {37, 32, 68, 51}, kick, {sheet_bitmap, {467, 1}}, 19, greyed_when_disabled, none},
    // The MIDI files' option, at the place of the preview volume.
    {-566, page5, {174, 573, 241, 588}, on_off, {sheet_bitmap, {117, 98}}, 15, 0, none},
    // Load, play, stop, add.
    {-579, page5, {520, 573, 569, 588}, kick, {sheet_bitmap, {185, 98}}, 15, 0, none},
    {-580, page5, {62, 573, 111, 588}, kick, {sheet_bitmap, {147, 32}}, 15, 0, none},
    {-581, page5, {118, 573, 167, 588}, kick, {sheet_bitmap, {366, 32}}, 15, 0, none},
    {-588, page5, {464, 573, 513, 588}, kick, {sheet_bitmap, {285, 98}}, 15, 0, none},
    // Clear and apply the batch.
    {-605, page5, {253, 573, 268, 588}, kick, {sheet_bitmap, {246, 129}}, 15, 0, none},
    {-606, page5, {272, 573, 321, 588}, kick, {sheet_bitmap, {197, 32}}, 15, 0, none},
    // The current layer's flag 0x10000000 and second-word flag 0x8 on page 2, 0x200 on page 3.
    {-607, container_id::page_2, {423, 228, 493, 243}, on_off, {21, {1, 277}}, 15, 0, none},
    {-608, container_id::page_2, {498, 228, 568, 243}, on_off, {21, {72, 277}}, 15, 0, none},
    {-609, container_id::page_3, {452, 416, 522, 431}, on_off, {8, {47, 266}}, 15, 0, none},
};

// ---- the option menus, all with fill grey 182 twice -------------------------------------------------
//   tag, container, rect, normal image, pressed bitmap, pressed, hover and disabled looks, style,
//   text colour, hover text colour, text offset, align, model, caption, drag stepping, step
const page_menu_row page_menus[] = {
    {-544, page5, {370, 34, 386, 49}, {sheet_bitmap, {325, 67}}, 0, {325, 82}, {325, 82}, {325, 82}, menu_style,
     pal(12, 2), pal(17, 2), {1, 1}, 0, page_menu_model::recent_searches, " ", false, 2},
    {-560, page5, {334, 573, 462, 588}, {sheet_bitmap, {89, 67}}, sheet_bitmap, {89, 82}, {89, 82}, {}, 0, pal(7, 2),
     pal(7, 2), {3, 0}, 0, page_menu_model::import_menu, "select mapping model", false, 1},
    {-561, page5, {467, 573, 513, 588}, {sheet_bitmap, {222, 67}}, sheet_bitmap, {222, 82}, {222, 82}, {}, 0,
     pal(7, 2), pal(7, 2), {-4, 0}, 1, page_menu_model::browser_key, "C 1", true, 2},
    {-563, container_id::top_left, {198, 26, 210, 41}, {2, {79, 111}}, 0, {79, 127}, {79, 127}, {79, 127},
     menu_style, pal(12, 2), pal(17, 2), {1, 1}, 0, page_menu_model::layers_recent_searches, " ", false, 2},
    {-602, page5, {241, 573, 289, 588}, {sheet_bitmap, {68, 32}}, sheet_bitmap, {1, 47}, {68, 47}, {}, 0, pal(7, 2),
     pal(7, 2), {-15, 0}, 2, page_menu_model::preview_midi_speed, "off", false, 2},
    {-603, page5, {5, 573, 133, 588}, {sheet_bitmap, {1, 129}}, sheet_bitmap, {1, 144}, {1, 144}, {}, 0, pal(7, 2),
     pal(7, 2), {3, 0}, 0, page_menu_model::batch_menu, "select batch", false, 2},
};

// ---- making the rows --------------------------------------------------------------------------------

CPoint corner(const CRect& r) { return {r.left, r.top}; }

::quendel::global_obl_browser_info& browser_state(construction_plan& plan, int32_t entry) {
    CVSTEffectEditor& e = plan.editor();
    if (!e.global_browser_info) throw construction_error(entry, "the editor holds no browser information");
    return *e.global_browser_info;
}

void make_button(construction_plan& plan, const button_row& r) {
    button_spec s;
    s.tag = r.tag;
    s.into = r.into;
    s.rect = r.rect;
    s.strip = r.strip;
    s.image_height = r.image_height;
    s.style = r.style;
    s.then.default_value = r.default_value;
    if (r.kind == kick)
        build_kick_button(plan, s);
    else
        build_on_off_button(plan, s);
}

void make_tab(construction_plan& plan, const tab_row& r) {
    button_spec s;
    s.tag = r.tag;
    s.into = page5;
    s.rect = r.rect;
    s.strip = {sheet_bitmap, r.first_image};
    s.image_height = 15;
    build_on_off_button(plan, s);
}

menu_holder make_page_model(construction_plan& plan, page_menu_model model) {
    CVSTEffectEditor& e = plan.editor();
    void* owner = e.menu_owner_block.data();
    switch (model) {
    case page_menu_model::recent_searches:
        return make_menu<::quendel::browser_recent_searchs>(owner, &browser_state(plan, 544));
    case page_menu_model::import_menu: return make_menu<browser_import_menu>(owner);
    case page_menu_model::browser_key:
        return make_menu<browser_key_menu>(owner, &e.engine, 36, &browser_state(plan, 561));
    case page_menu_model::layers_recent_searches: return make_menu<::quendel::layers_recent_searchs>(owner, &e.engine);
    // The preview's own class from the start: the speed base's items, all five speeds.
    case page_menu_model::preview_midi_speed: return make_menu<preview_midi_speed_menu>(owner, &e.engine);
    case page_menu_model::batch_menu: return make_menu<browser_batch_option_menu>(owner);
    }
    return {};
}

void make_page_menu(construction_plan& plan, const page_menu_row& r) {
    option_menu_spec s;
    s.tag = r.tag;
    s.into = r.into;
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
    const menu_holder model = make_page_model(plan, r.model);
    build_option_menu(plan, s, model.get());
}

// -543: the audio filter's caption over its filter menu, hidden until something shows it.
void make_filter_display(construction_plan& plan) {
    ::quendel::global_obl_browser_info& state = browser_state(plan, 543);
    const menu_holder filters =
        make_menu<::quendel::browser_display_filter>(plan.editor().menu_owner_block.data(), &state);
    auto* display = new ::quendel::filter_options_display(
        filter_rect, plan.listener(), filter_tag, plan.bitmap(sheet_bitmap), nullptr, filter_look, menu_style,
        fixed_colour::grey_182, fixed_colour::grey_182, construction_font, palette(7, 2), CPoint(2, 0),
        construction_font_size, 0, filters.get(), " ", false, 2, filter_pressed_look, filter_pressed_look,
        palette(17, 2), filter_pressed_look, CPoint(), CRect(), &state);
    after_adding then;
    then.hidden = true;
    plan.place(-filter_tag, page5, display, then);
}

// -545: the search field, at most 31 characters, its own listener before the editor's.
void make_search_field(construction_plan& plan) {
    CVSTEffectEditor& e = plan.editor();
    auto* field = new ::quendel::browser_search_text(
        search_rect, &e, search_tag, plan.bitmap(sheet_bitmap), search_look, 1.0, 0.0, nullptr, CPoint(),
        plan.bitmap(sheet_bitmap), search_edit_look, palette(7, 2), palette(7, 2), palette(27, 7), palette(27, 7),
        fixed_colour::white, 0x100000, true, "search here...", search_length, construction_font,
        construction_font_size, CPoint(3, 0), 0, 0, -1, nullptr, CPoint(), 0, nullptr, "",
        &browser_state(plan, 545));
    plan.place(-search_tag, page5, field);
}

// -547: the current type's path, shown only.
void make_path_line(construction_plan& plan) {
    text_field_spec s;
    s.tag = path_tag;
    s.into = page5;
    s.rect = path_rect;
    s.background = {page_bitmap, corner(path_rect)};
    s.second = {page_bitmap, corner(path_rect)};
    s.text_colour = palette(7, 2);
    s.editing_colour = palette(7, 2);
    s.fill = fixed_colour::dark_grey;
    s.selection = fixed_colour::black;
    s.fifth_colour = palette(12, 2);
    s.editable = false;
    s.initial_text = "text";
    s.max_length = 128;
    s.text_offset = {2, 0};
    build_text_field<text_edit>(plan, s);
}

// -604: the text the batch adds or writes.
void make_batch_text(construction_plan& plan) {
    text_field_spec s;
    s.tag = batch_text_tag;
    s.into = page5;
    s.rect = batch_text_rect;
    s.background = {sheet_bitmap, batch_text_look};
    s.second = {sheet_bitmap, batch_text_edit_look};
    s.text_colour = palette(7, 2);
    s.editing_colour = palette(17, 2);
    s.fill = fixed_colour::dark_grey;
    s.selection = fixed_colour::black;
    s.fifth_colour = palette(12, 2);
    s.max_length = batch_text_length;
    s.text_offset = {2, 0};
    s.prompt = "enter information here...";
    build_text_field<text_edit>(plan, s);
}

// -565: the browser's preview volume, -120 dB to 0 dB.
void make_preview_volume(construction_plan& plan) {
    value_display_spec s;
    s.tag = volume_tag;
    s.into = page5;
    s.rect = volume_rect;
    s.scale = 120;
    s.offset = -120;
    s.steps = 1200;
    s.origin = 0;
    s.coarse = 10;
    s.formatter = format_decibel;
    s.text_colour = palette(7, 2);
    s.fill = fixed_colour::black;
    s.highlight_fill = fixed_colour::black;
    s.active_colour = palette(7, 2);
    s.text_offset = {-3, 0};
    s.background = {sheet_bitmap, volume_look};
    s.second = {sheet_bitmap, volume_edit_look};
    s.third = {sheet_bitmap, volume_edit_look};
    s.then = set_values(std::nullopt, volume_default);
    build_value_display(plan, s);
}

// -598: turns while the current type's browser reads its folders.
void make_scanning_picture(construction_plan& plan) {
    auto* picture =
        new ::quendel::files_scanning_picture(scanning_rect, scanning_tag, plan.bitmap(sheet_bitmap), scanning_origin,
                                              scanning_frames, scanning_frame_step, scanning_rate,
                                              &browser_state(plan, 598));
    plan.place(-scanning_tag, page5, picture);
}

slider* make_scroll_bar(construction_plan& plan, int32_t tag, bool vertical, slider_info& model) {
    const CRect rect = vertical ? vertical_bar_rect : horizontal_bar_rect;
    auto* bar = new slider(rect, plan.listener(), tag, plan.bitmap(page_bitmap), plan.bitmap(handle_bitmap), nullptr,
                           corner(rect), false, vertical ? 2 : 1, 0, vertical ? 9 : 7, vertical ? 7 : 9,
                           vertical ? vertical_handle : horizontal_handle, &model);
    return plan.place(-tag, page5, bar);
}

::quendel::browser_list_colours list_colours(const CVSTEffectEditor& e) {
    const auto& c = e.list_colours.colours;
    return {c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]};
}

// A kind's set: the list at its entry, its scroll bars on its own models, the headline on
// the same column set and horizontal model.
template <class Info>
void place_kind_set(construction_plan& plan, const list_set_row& r, Info& model,
                    ::quendel::basic_browser_display<Info>* list) {
    CVSTEffectEditor& e = plan.editor();
    plan.place(r.list_entry, page5, list);
    make_scroll_bar(plan, r.vertical_tag, true, list->vertical_scroll);
    // The headline's own argument order: pieces, caps of 7, arrows of 7, separator; the sorted
    // look 15 rows below the pieces is the headline's.
    auto* headline = new ::quendel::obl_browser_headline<Info>(
        headline_rect, plan.listener(), r.headline_tag, model, plan.bitmap(page_bitmap), plan.bitmap(list_bitmap),
        corner(headline_rect), headline_pieces, 0, headline_cap_width, headline_arrows, headline_arrow_width,
        construction_font, construction_font_size, palette(7, 2), palette(7, 2), palette(77, 2), headline_separator,
        e.menu_owner_block.data());
    plan.place(-r.headline_tag, page5, headline);
    make_scroll_bar(plan, r.horizontal_tag, false, list->horizontal_scroll);
}

// Every list takes the same arguments up to its column set; the kinds add what they need.
void make_list_set(construction_plan& plan, const list_set_row& r) {
    CVSTEffectEditor& e = plan.editor();
    ::quendel::global_obl_browser_info& state = browser_state(plan, r.list_entry);
    auto* effect = static_cast<App::CVSTEffect*>(e.getEffect());
    oberlune::global_data& global = effect->get_global_data();
    const ::quendel::browser_list_colours colours = list_colours(e);
    const int32_t size = e.list_colours.font_size;
    CBitmap* icons = plan.bitmap(list_bitmap);
    CControlListener* to = plan.listener();
    switch (r.type) {
    case audio_files:
        place_kind_set(plan, r, state.audio,
                       new ::quendel::audio_browser_display(list_rect, to, icons, CPoint(), 0, construction_font,
                                                            colours, size, state.audio, list_event,
                                                            state.audio.display_config, false, e.engine,
                                                            &global.get_settings()));
        return;
    case layers:
        place_kind_set(plan, r, state.layers,
                       new ::quendel::layer_browser_display(list_rect, to, icons, CPoint(), 0, construction_font,
                                                            colours, size, state.layers, list_event,
                                                            state.layers.display_config, false, e.engine,
                                                            &global.get_hd_access()));
        return;
    case layer_sets:
        place_kind_set(plan, r, state.layer_sets,
                       new ::quendel::layer_set_browser_display(list_rect, to, icons, CPoint(), 0, construction_font,
                                                                colours, size, state.layer_sets, list_event,
                                                                state.layer_sets.display_config, false, e.engine));
        return;
    case projects:
        place_kind_set(plan, r, state.projects,
                       new ::quendel::project_browser_display(list_rect, to, icons, CPoint(), 0, construction_font,
                                                              colours, size, state.projects, list_event,
                                                              state.projects.display_config, false, e.engine));
        return;
    case sections:
        place_kind_set(plan, r, state.sections,
                       new ::quendel::section_browser_display(list_rect, to, icons, CPoint(), 0, construction_font,
                                                              colours, size, state.sections, list_event,
                                                              state.sections.display_config, false, e.engine));
        return;
    case midi_files:
        place_kind_set(plan, r, state.midi_files,
                       new ::quendel::midi_browser_display(list_rect, to, icons, CPoint(), 0, construction_font,
                                                           colours, size, state.midi_files, list_event,
                                                           state.midi_files.display_config, false, e.engine));
        return;
    }
}

} // namespace

std::span<const tab_row> tabs() { return page_tabs; }
std::span<const list_set_row> list_sets() { return page_list_sets; }
std::span<const button_row> buttons() { return page_buttons; }
std::span<const page_menu_row> menus() { return page_menus; }

} // namespace VST::quendel::browser_page

namespace VST::quendel {

void construct_browser_page(construction_plan& plan) {
    using namespace browser_page;
    for (const tab_row& r : tabs()) make_tab(plan, r);
    for (const button_row& r : buttons()) make_button(plan, r);
    for (const page_menu_row& r : menus()) make_page_menu(plan, r);
    make_filter_display(plan);
    make_search_field(plan);
    make_path_line(plan);
    for (const list_set_row& r : list_sets()) make_list_set(plan, r);
    make_preview_volume(plan);
    make_batch_text(plan);
    make_scanning_picture(plan);
}

} // namespace VST::quendel
