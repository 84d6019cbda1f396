// The zone page (page 2): under the zone map's place the row of the selected zones' keys and
// values, the zoom buttons and scroll bars of the zone map, the section menu and name field,
// the playback-mode menu and the zone switches; the keyboard strip along the page's foot; the
// section list in the page's left list. The same run adds single controls to pages 1 and 3
// and to the left lists of pages 2 and 3: the layer's mode switch, the selected alternate's
// option, reset key and automatable switch, and the list panels' command buttons.
//
// The zone map and the sample editor belong to subsystems still to come: their places are
// kept here. The MIDI file view lies, hidden, where the sample editor will.
#include "editor/core/construct_zone_page.h"

#include "controls/automation_controls.h"
#include "controls/buttons.h"
#include "controls/key_menus.h"
#include "controls/keyboard_display.h"
#include "controls/mapping_lists.h"
#include "controls/option_menu_control.h"
#include "controls/slider.h"
#include "controls/zone_param_display.h"
#include "editor/core/construction_areas.h"
#include "editor/core/vst_effect_editor.h"
#include "editor/mapping/playback_mode_menu.h"
#include "editor/mapping/zone_editor.h"
#include "editor/mapping/zone_editor_drop.h"
#include "editor/midi/midi_edit_view.h"
#include "editor/sample/audio_edit_view.h"
#include "editor/menus/keygroups_options.h"
#include "editor/menus/section_list_options.h"
#include "engine/sampler_engine.h"
#include "plugin/global_data.h"
#include "editor/mapping/section_name_field.h"
#include "editor/mapping/mapping_list_frame.h"  // the section list

namespace VST::quendel::zone_page {

namespace {

using namespace VST::Controls;
using left_column::button_class;
using left_column::fixed;
using left_column::pal;

constexpr container_id page2 = container_id::page_2;
constexpr container_id page1 = container_id::page_1;
constexpr container_id page3 = container_id::page_3;
constexpr container_id list2 = container_id::left_list_2;
constexpr container_id list3 = container_id::left_list_3;

constexpr button_class kick = button_class::kick;
constexpr button_class on_off = button_class::on_off;

constexpr std::optional<float> none = std::nullopt;

// ---- the zoom buttons: the right edge's two, the corner's, the bottom edge's two -----------------
//   tag, rect, first image in bitmap 21
const zoom_row page_zoom_buttons[] = {
    {-29, {562, 559, 571, 568}, {297, 34}}, {-30, {562, 570, 571, 579}, {287, 34}},
    {-31, {562, 581, 571, 590}, {307, 34}}, {-32, {551, 581, 560, 590}, {297, 34}},
    {-33, {540, 581, 549, 590}, {287, 34}},
};

// ---- the key controls, each over its key menu starting at key 48 ---------------------------------
const key_row page_key_controls[] = {
    {-34, {7, 269, 57, 283}, zone_key::root},
    {-35, {58, 269, 85, 283}, zone_key::low},
    {-36, {92, 269, 119, 283}, zone_key::high},
};

// ---- the zone value displays, all at y 269 to 283 ------------------------------------------------
//   tag, rect, range (scale, offset, steps, origin, coarse), formatter, relative range (scale,
//   offset, steps, origin), relative formatter, text offset, align, default
const zone_display_row page_zone_displays[] = {
    {-37, {120, 269, 140, 283}, {127, 0, 127, 0, 1}, format_integer, {254, -127, 254, 0}, format_signed_integer,
     {0, 0}, 1, 0.0f},
    {-38, {146, 269, 166, 283}, {127, 0, 127, 0, 1}, format_integer, {254, -127, 254, 0}, format_signed_integer,
     {0, 0}, 1, 1.0f},
    {-39, {167, 269, 216, 283}, {132, -120, 1320, 0, 10}, format_decibel, {264, -132, 2640, 0}, format_decibel,
     {-3, 0}, 2, 120.0f / 132.0f},
    {-40, {217, 269, 251, 283}, {200, -100, 200, -100, 1}, format_pan, {400, -200, 400, -200}, format_pan, {-3, 0}, 2,
     none},
    {-41, {252, 269, 302, 283}, {120, -60, 12000, 0, 100}, format_semitones_fine, {240, -120, 24000, 0},
     format_semitones_fine, {-3, 0}, 2, none},
    // The crossfades above and below the velocity range, and the zone's two percentages.
    {-42, {303, 269, 342, 283}, {127, 0, 127, 0, 1}, format_velocity_offset, {254, -127, 254, 0},
     format_velocity_offset, {-3, 0}, 2, 0.0f},
    {-43, {343, 269, 387, 283}, {200, -100, 2000, 0, 10}, format_percent_signed, {400, -200, 4000, 0},
     format_percent_signed, {-3, 0}, 2, none},
    {-44, {388, 269, 427, 283}, {127, 0, 127, 0, 1}, format_velocity_offset, {254, -127, 254, 0},
     format_velocity_offset, {-3, 0}, 2, 1.0f},
    {-45, {428, 269, 473, 283}, {200, -100, 2000, 0, 10}, format_percent_signed, {400, -200, 4000, 0},
     format_percent_signed, {-3, 0}, 2, none},
};

// ---- the zone map's scroll bars: keys from 21 with 88 of 128 shown, all 128 velocities -----------
//   tag, rect, style, handle, first, end, span, position, cap width, cap height
const scroll_row page_scroll_bars[] = {
    {-52, {3, 581, 537, 590}, 1, {425, 1}, 0, 128, 88, 21, 7, 9},
    {-53, {562, 292, 571, 556}, 2, {415, 1}, 0, 128, 128, 0, 9, 7},
};

// ---- the switches ---------------------------------------------------------------------------------
//   tag, container, rect, class, strip and first image, image height, style, default
const button_row page_switches[] = {
    // Mute, solo and the third switch of the selected zones.
    {-58, page2, {477, 263, 513, 273}, on_off, {21, {213, 34}}, 10, 0, none},
    {-59, page2, {477, 251, 513, 261}, on_off, {21, {250, 34}}, 10, 0, none},
    {-60, page2, {477, 275, 513, 285}, on_off, {21, {176, 34}}, 10, 0, none},
    // The zone flag 0x20, shown inverted: on while the flag is clear.
    {-288, page2, {517, 263, 566, 273}, on_off, {21, {76, 34}}, 10, 0, 1.0f},
};

const button_row page_further_buttons[] = {
    // The layer's mode switch on the section page.
    {-417, page1, {233, 213, 289, 228}, on_off, {14, {11, 100}}, 15, 0, none},
    // Option bit 0x2 of the selected alternate.
    {-421, page3, {432, 74, 441, 83}, on_off, {42, {159, 1}}, 9, 0, none},
    // The section list's command: marks the layer and its sections.
    {-423, list2, {260, 0, 309, 15}, kick, {85, {194, 59}}, 15, 0, none},
    // Layer flags 3 and 11 from the left list of page 3.
    {-441, list3, {260, 0, 309, 15}, on_off, {2, {336, 157}}, 15, 0, none},
    {-442, list3, {260, 390, 309, 405}, on_off, {2, {336, 157}}, 15, 0, none},
};

// ---- making the rows --------------------------------------------------------------------------------

CPoint corner(const CRect& r) { return {r.left, r.top}; }

void make_zoom_button(construction_plan& plan, const zoom_row& r) {
    button_spec s;
    s.tag = r.tag;
    s.into = page2;
    s.rect = r.rect;
    s.strip = {sheet_bitmap, r.first_image};
    s.image_height = 9;
    build_kick_button(plan, s);
}

menu_holder make_key_menu(construction_plan& plan, zone_key key) {
    CVSTEffectEditor& e = plan.editor();
    void* owner = e.menu_owner_block.data();
    constexpr int start_key = 48;
    switch (key) {
    case zone_key::root: return make_menu<zone_root_key_menu>(owner, &e.engine, start_key);
    case zone_key::low: return make_menu<zone_low_key_menu>(owner, &e.engine, start_key);
    case zone_key::high: return make_menu<zone_high_key_menu>(owner, &e.engine, start_key);
    }
    return {};
}

// A key control shows its key menu and, while several zones differ in the key, a drag moves
// them all by whole keys: the change shows value x 254 - 127 with its sign. Of the drag values
// 254, -127, 0, 254, 0 the class keeps all but the reserved third.
void make_key_control(construction_plan& plan, const key_row& r) {
    constexpr float change_scale = 254.0f;
    constexpr float change_offset = -127.0f;
    constexpr float steps = 254.0f;
    constexpr float step_extra = 0.0f;
    const menu_holder menu = make_key_menu(plan, r.key);
    auto* control = new zone_options_param_display(
        r.rect, plan.listener(), r.tag, plan.bitmap(page_bitmap), plan.bitmap(sheet_bitmap), corner(r.rect), 0,
        fixed_colour::grey_182, fixed_colour::grey_182, construction_font, palette(12, 2), CPoint(),
        construction_font_size, 1, menu.get(), "C 1", true, 2, key_pressed_look, key_pressed_look, palette(17, 2),
        CPoint(), CPoint(), CRect(), change_scale, change_offset, steps, step_extra, format_signed_integer);
    plan.place(-r.tag, page2, control);
}

void make_zone_display(construction_plan& plan, const zone_display_row& r) {
    const std::string no_text;
    auto* display = new zone_param_display(
        r.rect, plan.listener(), r.tag, plan.bitmap(page_bitmap), nullptr, r.range.scale, r.range.offset,
        r.range.steps, r.range.origin, r.range.coarse, plan.bitmap(sheet_bitmap), 0, 2, 3, construction_font,
        palette(12, 2), fixed_colour::grey_182, fixed_colour::grey_182, r.text_offset, construction_font_size, r.align,
        r.formatter, true, corner(r.rect), corner(r.rect), display_edit_look, palette(17, 2),
        plan.bitmap(sheet_bitmap), display_alternate_look, nullptr, CPoint(), no_text, 8, fixed_colour::white, 0, -1,
        0, nullptr, r.relative.scale, r.relative.offset, r.relative.steps, r.relative.origin, r.relative_formatter);
    plan.place(-r.tag, page2, display, set_values(std::nullopt, r.default_value));
}

void make_scroll_bar(construction_plan& plan, const scroll_row& r) {
    auto* bar = new dynamic_slider(r.rect, plan.listener(), r.tag, plan.bitmap(page_bitmap),
                                   plan.bitmap(handle_bitmap), nullptr, corner(r.rect), false, r.style, 0, r.first,
                                   r.end, r.span, r.position, r.cap_width, r.cap_height, r.handle);
    plan.place(-r.tag, page2, bar);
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
    if (r.kind == button_class::kick)
        build_kick_button(plan, s);
    else
        build_on_off_button(plan, s);
}

// -50: the keygroups of the selected layer.
void make_section_menu(construction_plan& plan) {
    CVSTEffectEditor& e = plan.editor();
    option_menu_spec s;
    s.tag = -50;
    s.into = page2;
    s.rect = section_menu_rect;
    s.background = {page_bitmap, corner(section_menu_rect)};
    s.style = 0x100000;
    s.text_colour = fixed_colour::black;
    s.hover_text_colour = palette(12, 2);
    s.font_size = 9;
    s.align = 2;
    oberlune::global_data* global = e.engine.get_services().host.global_data;
    const menu_holder keygroups =
        global ? make_menu<keygroups_options>(*e.zone_clipboard, e, e.menu_owner_block.data(), global->get_hd_access(),
                                              e.audio_pools, e.engine)
               : menu_holder();
    build_dynamic_option_menu(plan, s, keygroups.get());
}

// -51: the selected section's name, at most 31 characters.
void make_section_name(construction_plan& plan) {
    CVSTEffectEditor& e = plan.editor();
    const CRect r = section_name_rect;
    auto* field = new section_text_edit(
        r, plan.listener(), -51, plan.bitmap(page_bitmap), corner(r), 1.0, 0.0, nullptr, CPoint(),
        plan.bitmap(sheet_bitmap), section_name_edit_look, palette(7, 2), palette(7, 2), fixed_colour::dark_grey,
        fixed_colour::black, fixed_colour::white, 0, true, "edit me", 31, construction_font, construction_font_size,
        CPoint(), 0, 0, -1, nullptr, CPoint(), 0, nullptr, "", e.zones_modifier, &e.engine);
    plan.place(51, page2, field);
}

// -28: the zone map, at (0, 292, 561, 549). Of the further colours and bitmaps the map is
// handed, it draws none; bitmap 18 is required, bitmap 84 tiles the keyswitch keys.
void make_zone_editor(construction_plan& plan) {
    CVSTEffectEditor& e = plan.editor();
    zone_editor_setup s;
    s.background = palette(17, 2);
    s.line_32 = palette(47, 2);
    s.line_16 = palette(52, 2);
    s.midi_frame = palette(37, 7);
    s.midi_frame_selected = palette(77, 2);
    s.clipboard = e.zone_clipboard.get();
    s.vertical_lines = plan.bitmap(18);
    s.keyswitch_pattern = plan.bitmap(84);
    s.font_name = construction_font;
    s.font_size = construction_font_size;
    s.engine = &e.engine;
    s.settings = &e.settings;
    s.pools = &e.audio_pools;
    auto* map = new zone_editor(zone_map_rect, plan.listener(), -28, s);
    plan.place(28, page2, map);
    // Its right click's menu and the files dropped on it.
    attach_zone_map_parts(e, *map);
}

// -57: the selected zones' playback mode.
void make_playback_menu(construction_plan& plan) {
    CVSTEffectEditor& e = plan.editor();
    option_menu_spec s;
    s.tag = -57;
    s.into = page2;
    s.rect = playback_rect;
    s.background = {sheet_bitmap, playback_look};
    s.style = 0x800000;
    s.text_colour = palette(12, 2);
    s.hover_text_colour = palette(17, 2);
    s.text_offset = {10, 0};
    s.align = 0;
    s.initial_text = "sample";
    s.step_pixels = 2;
    s.pressed_at = playback_pressed_look;
    s.hover_at = playback_hover_look;
    const menu_holder modes = make_menu<playback_mode>(e.menu_owner_block.data(), e.zones_modifier);
    build_option_menu(plan, s, modes.get());
}

// 284: the keyboard strip, key width 10, scrolled and zoomed with the zone map.
void make_keyboard(construction_plan& plan) {
    CVSTEffectEditor& e = plan.editor();
    // The root-key marker comes with the octave pictures of bitmap 22, drawn in palette (27, 7).
    auto* keyboard = new keyboard_display(keyboard_rect, plan.listener(), plan.bitmap(keyboard_bitmap), CPoint(), 0,
                                          keyboard_key_width, &e.engine);
    plan.place(keyboard_entry, page2, keyboard);
}

// 310: the layer's sections in a frame with a vertical scroll bar.
void make_section_list(construction_plan& plan) {
    CVSTEffectEditor& e = plan.editor();
    const menu_holder list_menu = make_menu<section_list_options>(e, e.menu_owner_block.data(), e.engine);
    // One reference to the shared automation menu for the call; the list keeps its own.
    const menu_holder automation(e.shared_menus.get_automation_options());
    // The rows' list colours and row picture (bitmap 32) come with the mapping editor, which
    // draws the rows; the list keeps the rename field's look.
    name_edit_look look;
    look.font_name = construction_font;
    look.font_size = construction_font_size;
    look.text_color = palette(12, 2);
    look.max_length = 31;
    auto* rows = new mapping_sections_display(section_rows_rect, plan.listener(), construction_font, list_menu.get(),
                                              nullptr, &e.engine, look, automation.get());
    // The section list's rows: the left lists' colours and row picture (bitmap 32).
    rows->list_look.font_size = construction_font_size;
    rows->list_look.text_colour = palette(12, 2);
    rows->list_look.colours = {palette(2, 7),  palette(17, 2), palette(7, 7),  palette(12, 2),
                               palette(17, 2), palette(12, 7), palette(22, 2), palette(27, 7)};
    rows->list_look.row_colour = palette(72, 7);
    rows->set_bitmap(1, plan.bitmap(32));
    scroll_bar_setup bar;
    bar.rect = section_bar_rect;
    bar.background = plan.bitmap(section_frame_bitmap);
    bar.handle = plan.bitmap(handle_bitmap);
    bar.background_offset = section_bar_look;
    bar.style = 2;
    bar.cap_width = 9;
    bar.cap_height = 7;
    bar.handle_offset = section_bar_handle;
    mapping_sections_display_edit* frame = nullptr;
    try {
        frame = new mapping_sections_display_edit(section_frame_rect, plan.bitmap(section_frame_bitmap),
                                                  section_frame_look, 0, bar, rows);
    } catch (...) {
        rows->forget();
        throw;
    }
    attach_mapping_list_parts(*frame);  // the section list's rows and scrolling
    plan.place(section_list_entry, list2, frame);
}

// -422: the selected alternate's reset key, with none and learn before the keys.
void make_reset_key_menu(construction_plan& plan) {
    CVSTEffectEditor& e = plan.editor();
    option_menu_spec s;
    s.tag = -422;
    s.into = page3;
    s.rect = reset_key_rect;
    s.background = {reset_key_bitmap, reset_key_look};
    s.pressed_bitmap = reset_key_bitmap;
    s.text_colour = palette(12, 2);
    s.hover_text_colour = palette(17, 2);
    s.text_offset = {3, -1};
    s.align = 1;
    s.initial_text = "C 1";
    s.step_pixels = 2;
    s.pressed_at = reset_key_look;
    s.hover_at = reset_key_hover_look;
    const menu_holder keys = make_menu<perfprmance_reset_key_menu>(e.menu_owner_block.data(), &e.engine, 36);
    build_option_menu(plan, s, keys.get());
}

// -424: option bit 0x4 of the selected alternate, automatable (a value of an alternate, index 2).
void make_alternate_switch(construction_plan& plan) {
    CVSTEffectEditor& e = plan.editor();
    const dsp::sampler::automation_item item = make_automation_item({12, 0, 2});
    const menu_ref menu(e.shared_menus.get_automation_options());
    auto* button = new automation_on_off_button(alternate_switch_rect, plan.listener(), -424,
                                                e.shared_menus.get_automation_access(), menu, CPoint(), item,
                                                plan.bitmap(reset_key_bitmap), nullptr, 0, alternate_switch_look,
                                                alternate_switch_image_height, false, true, false);
    plan.place(424, page3, button);
}

// The sample editor lies where the empty entry 241 is, in page 2; it has no entry of its own.
// The editor keeps it as its sample editor and as the view of its sample listener.
void make_sample_editor(construction_plan& plan) {
    CVSTEffectEditor& e = plan.editor();
    audio_edit_view_setup s;
    s.sample_background = plan.bitmap(18);
    s.empty_background = plan.bitmap(97);
    s.controls = plan.bitmap(21);
    s.page_buttons = plan.bitmap(2);
    s.handles = plan.bitmap(21);
    s.font_name = construction_font;
    s.font_size = construction_font_size;
    s.text_colour = palette(12, 2);
    s.back_colour = palette(7, 2);
    s.active_colour = palette(17, 2);
    s.wave.background = plan.bitmap(18);
    s.wave.background_offset = {2, 84};
    s.wave.handles = plan.bitmap(21);
    s.wave.fill = palette(47, 2);
    s.wave.line = palette(17, 7);
    s.wave.label_font = construction_font;
    s.wave.label_font_size = construction_font_size;
    s.wave.label_colour = palette(12, 2);
    s.wave.loop_colour = palette(37, 2);
    s.wave.crossfade_colour = palette(112, 2);
    s.menu_owner = e.menu_owner_block.data();
    if (!e.sample_listener) e.sample_listener = std::make_unique<audio_view_listener>();
    s.listener = e.sample_listener.get();
    s.editor_listener = plan.listener();
    s.engine = &e.engine;
    s.settings = &e.settings; // audio_edit_view: the slice export's save dialog
    auto* view = plan.place_untabled(page2, new audio_edit_view(s), {241, 0});
    plan.keep(e.sample_editor, static_cast<platform::gui::CView*>(view));
}

// The MIDI file view lies over the sample editor's place in page 2, hidden until the editor
// shows a MIDI-file zone in it; it has no entry of its own.
void make_midi_edit_view(construction_plan& plan) {
    CVSTEffectEditor& e = plan.editor();
    midi_edit_view_setup s;
    s.background = plan.bitmap(93);
    s.controls = plan.bitmap(sheet_bitmap);
    s.page_buttons = plan.bitmap(2);
    s.font_name = construction_font;
    s.font_size = construction_font_size;
    s.text_colour = palette(12, 2);
    s.back_colour = palette(7, 2);
    s.active_colour = palette(17, 2);
    s.automation_colours = {palette(117, 2), palette(32, 2), palette(112, 2)};
    s.automation = e.shared_menus.get_automation_access();
    s.automation_menu = e.shared_menus.get_automation_options();
    s.menu_owner = e.menu_owner_block.data();
    s.editor_listener = plan.listener();
    s.info_listener = plan.listener();
    after_adding then;
    then.hidden = true;
    auto* view = plan.place_untabled(page2, new midi_edit_view(s), {418, 1}, then);
    plan.keep(e.midi_edit_view, static_cast<platform::gui::CView*>(view));
}

} // namespace

std::span<const zoom_row> zoom_buttons() { return page_zoom_buttons; }
std::span<const key_row> key_controls() { return page_key_controls; }
std::span<const zone_display_row> zone_displays() { return page_zone_displays; }
std::span<const scroll_row> scroll_bars() { return page_scroll_bars; }
std::span<const button_row> switches() { return page_switches; }
std::span<const button_row> further_buttons() { return page_further_buttons; }

} // namespace VST::quendel::zone_page

namespace VST::quendel {

void construct_zone_page(construction_plan& plan) {
    using namespace zone_page;
    make_zone_editor(plan);
    for (const zoom_row& r : zoom_buttons()) make_zoom_button(plan, r);
    for (const key_row& r : key_controls()) make_key_control(plan, r);
    for (const zone_display_row& r : zone_displays()) make_zone_display(plan, r);
    make_section_menu(plan);
    make_section_name(plan);
    for (const scroll_row& r : scroll_bars()) make_scroll_bar(plan, r);
    make_playback_menu(plan);
    for (const button_row& r : switches()) make_button(plan, r);

    make_sample_editor(plan);
    make_keyboard(plan);
    make_section_list(plan);

    for (const button_row& r : further_buttons()) make_button(plan, r);
    make_midi_edit_view(plan);
    make_reset_key_menu(plan);
    make_alternate_switch(plan);
}

} // namespace VST::quendel
