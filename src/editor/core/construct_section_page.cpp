// Page 1, the section page: the volume envelope with its twelve displays, the row of section
// values, the voice limits, the filter (type, frequency, the pad and its second value), the
// section switches, the play direction and the keyswitch, the heading that names the
// selection, the menus of the custom output and of the envelope presets, the cover of the
// lower area, and in the lower area the module rack or, with its switch, the insert-effect
// column with its chooser, remove button, bank presets and on/off button; in the lower left
// the routing editor's place. Each table lists its controls in the order of their tags, with
// what varies per control; the families fill in the rest.
//
// Nothing here reads the engine: the section page's update fills the controls from the
// selected sections.
#include "editor/core/construct_section_page.h"

#include <climits>
#include <string>

#include "controls/ahdsr_display.h"
#include "controls/automated_menus.h"
#include "controls/automation_controls.h"
#include "controls/automation_option_menu.h"
#include "controls/buttons.h"
#include "controls/caption_and_selector_controls.h"
#include "controls/key_menus.h"
#include "controls/param_display_deluxe.h"
#include "controls/picture_controls.h"
#include "controls/value_steps.h"
#include "controls/xy_pad.h"
#include "editor/core/construction_areas.h"
#include "editor/core/vst_effect_editor.h"
#include "editor/effects/insert_effect_chooser.h"
#include "editor/menus/bus_send_options.h"
#include "editor/menus/dsp_module_options.h"
#include "editor/menus/insert_fx_presets_menu.h"
#include "editor/menus/play_direction_mode.h"
#include "editor/menus/standard_presets_menu.h"
#include "editor/modulation/dsp_modifier_edit_view.h"
#include "editor/modulation/module_menus.h"
#include "engine/sampler_engine.h"
#include "voice/volume_ahdsr.h"

namespace VST::quendel::section_page {

namespace {

using namespace VST::Controls;
using left_column::fixed;
using left_column::pal;

constexpr container_id page1 = container_id::page_1;

constexpr display_kind plain = display_kind::plain;
constexpr display_kind bound = display_kind::automation;

constexpr colour_ref section_grey = fixed(fixed_colour::grey_182);
constexpr colour_ref section_black = fixed(fixed_colour::black);

constexpr std::optional<float> none = std::nullopt;

// A value of the selected sections (target type 8, group 0) by index.
constexpr automation_target section_value(int32_t index) { return {8, 0, index}; }

// The envelope's times (0 to 99 000 ms in steps of 0.01 ms), curves, levels and zooms.
constexpr left_column::display_range time_range{99000, 0, 9900000, 0, 100};
constexpr left_column::display_range curve_range{200, -100, 2000, 0, 10};
constexpr left_column::display_range level_range{132, -120, 1320, 0, 10};

// The value is also the default.
constexpr float unity_level = 120.0f / 132.0f;

// ---- the envelope's displays ------------------------------------------------------------------
//   tag, container, rect, kind, range, formatter, align, max, text colour, text offset,
//   background, edit look, alternate look, bound to, default, value, fill, highlighted fill,
//   highlighted text colour
const display_row section_envelope_rows[] = {
    {-62, page1, {232, 178, 297, 189}, plain, time_range, format_time, 2, 8, pal(12, 2), {-3, 0}, {12, {232, 178}},
     {14, {1, 262}}, {14, {1, 32}}, {}, 0.0f, 0.0f, section_black, section_black, pal(17, 2)},
    {-63, page1, {232, 190, 297, 201}, plain, curve_range, format_percent_one_decimal, 2, 8, pal(12, 2), {-3, 0},
     {12, {232, 190}}, {14, {1, 274}}, {14, {1, 44}}, {}, 0.5f, 0.5f, section_black, section_black, pal(17, 2)},
    {-64, page1, {298, 190, 365, 201}, plain, level_range, format_decibel, 2, 8, pal(12, 2), {-3, 0},
     {12, {298, 190}}, {14, {67, 274}}, {14, {67, 44}}, {}, unity_level, unity_level, section_black, section_black,
     pal(17, 2)},
    {-65, page1, {298, 178, 365, 189}, plain, time_range, format_time, 2, 8, pal(12, 2), {-3, 0}, {12, {298, 178}},
     {14, {67, 262}}, {14, {67, 32}}, {}, 0.0f, 0.0f, section_black, section_black, pal(17, 2)},
    {-66, page1, {366, 178, 433, 189}, plain, time_range, format_time, 2, 8, pal(12, 2), {-3, 0}, {12, {366, 178}},
     {14, {135, 262}}, {14, {135, 32}}, {}, 0.0f, 0.0f, section_black, section_black, pal(17, 2)},
    {-67, page1, {366, 190, 433, 201}, plain, curve_range, format_percent_one_decimal, 2, 8, pal(12, 2), {-3, 0},
     {12, {366, 190}}, {14, {135, 274}}, {14, {135, 44}}, {}, 0.5f, 0.5f, section_black, section_black, pal(17, 2)},
    // The sustain time: 0 is an endless sustain, "inf".
    {-68, page1, {434, 178, 502, 189}, plain, time_range, format_time_or_inf, 2, 8, pal(12, 2), {-3, 0},
     {12, {434, 178}}, {14, {203, 262}}, {14, {203, 32}}, {}, 0.0f, 0.0f, section_black, section_black, pal(17, 2)},
    {-69, page1, {434, 190, 502, 201}, plain, level_range, format_decibel, 2, 8, pal(12, 2), {-3, 0},
     {12, {434, 190}}, {14, {203, 274}}, {14, {203, 44}}, {}, unity_level, unity_level, section_black, section_black,
     pal(17, 2)},
    {-70, page1, {503, 178, 568, 189}, plain, time_range, format_time, 2, 8, pal(12, 2), {-3, 0}, {12, {503, 178}},
     {14, {272, 262}}, {14, {272, 32}}, {}, 30.0f / 99000.0f, 30.0f / 99000.0f, section_black, section_black,
     pal(17, 2)},
    {-71, page1, {503, 190, 568, 201}, plain, curve_range, format_percent_one_decimal, 2, 8, pal(12, 2), {-3, 0},
     {12, {503, 190}}, {14, {272, 274}}, {14, {272, 44}}, {}, 0.5f, 0.5f, section_black, section_black, pal(17, 2)},
    // The zooms of the envelope display: 100 to 800 % wide, 100 to 300 % high.
    {-72, page1, {418, 71, 468, 83}, plain, {700, 100, 700, 0, 10}, format_percent, 2, 8, pal(12, 2), {-3, -1},
     {14, {157, 163}}, {14, {157, 175}}, {14, {157, 187}}, {}, 0.0f, 0.0f, section_black, section_black, pal(17, 2)},
    {-73, page1, {366, 71, 417, 83}, plain, {200, 100, 700, 0, 10}, format_percent, 2, 8, pal(12, 2), {-3, -1},
     {14, {105, 163}}, {14, {105, 175}}, {14, {105, 187}}, {}, 0.0f, 0.0f, section_black, section_black, pal(17, 2)},
};

// ---- the section values ------------------------------------------------------------------------
// The row under the heading draws its wells from page 1's own picture; while a value is typed
// the display shows the edit look of bitmap 14 at (126, 217), pointed at (1, 224).
constexpr picture row_edit{14, {126, 217}};
constexpr picture row_pointed{14, {1, 224}};

// A display of the row: its well in page 1's picture at its own place, centred text.
constexpr display_row section_row(int32_t tag, CRect rect, left_column::display_range range, string_convert format,
                                  int32_t index, std::optional<float> default_value) {
    return {tag,          page1,        rect,        bound,        range,
            format,       1,            8,           pal(12, 2),   {0, 0},
            {12, {rect.left, rect.top}}, row_pointed, row_edit,    section_value(index),
            default_value, none,        section_grey, section_grey, pal(17, 2),
            {},           CPoint(1, 224)};
}

const display_row section_value_rows[] = {
    // The voice limit (1 to 1024, "no limit" above) and the fade of the voices above it, then
    // the same per key.
    section_row(-172, {256, 45, 311, 59}, {1024, 1, 1024, 0, 4}, format_count_or_no_limit, 2, 1.0f),
    section_row(-173, {312, 45, 367, 59}, {5000, 0, 5000, 0, 25}, format_milliseconds, 17, 0.01f),
    section_row(-183, {368, 45, 423, 59}, {1024, 1, 1024, 0, 4}, format_count_or_no_limit, 18, 0.00292969f),
    section_row(-184, {424, 45, 479, 59}, {5000, 0, 5000, 0, 25}, format_milliseconds, 19, 0.01f),
    // The filter frequency, 100 to 20 000 Hz, below the filter type.
    {-187, page1, {3, 147, 80, 161}, bound, {19900, 100, 19900, 0, 10}, format_hertz, 2, 8, pal(12, 2), {-3, 0},
     {14, {11, 56}}, {14, {11, 70}}, {14, {11, 84}}, section_value(0), 0.00502513f, none, section_grey, section_grey,
     pal(17, 2), {}, CPoint(11, 70)},
    // The start delay, -9900 to +9900 ms.
    {-193, page1, {142, 188, 222, 200}, bound, {19800, -9900, 1980000, -990000, 100}, format_time, 2, 8, pal(12, 2),
     {-3, -1}, {12, {142, 188}}, row_pointed, row_edit, section_value(13), 0.5f, none, section_grey, section_grey,
     pal(17, 2), {}, CPoint(1, 224)},
    // Volume, pan, tune and the output delay.
    section_row(-224, {8, 45, 63, 59}, level_range, format_decibel, 14, unity_level),
    section_row(-225, {64, 45, 119, 59}, {200, -100, 200, -100, 1}, format_pan, 16, none),
    section_row(-226, {120, 45, 175, 59}, {120, -60, 12000, 0, 100}, format_semitones_fine, 15, none),
    section_row(-228, {176, 45, 232, 59}, {5000, 0, 500000, 0, 100}, format_time, 20, 0.0f),
    // The percentage under the frequency; the section page's update binds it to the value the
    // selection shows, until then to the frequency, as built.
    {-285, page1, {3, 161, 80, 175}, bound, {100, 0, 1000, 0, 10}, format_percent_one_decimal, 2, 8, pal(12, 2),
     {-3, 0}, {14, {89, 56}}, {14, {89, 70}}, {14, {89, 84}}, section_value(0), 0.0f, none, section_grey,
     section_grey, pal(17, 2), {}, CPoint(89, 70)},
};

constexpr int32_t section_decade_tags[] = {-62, -65, -66, -68, -70, -228};

// ---- the menus ---------------------------------------------------------------------------------
//   tag, rect, class, background, pressed bitmap, base look, pressed look, style, fill,
//   pressed fill, text colour, pressed text colour, text offset, font size, align, model,
//   caption, drag stepping, pixels per step, [disabled look, bound to, hidden, own mouse area]
constexpr menu_class vst = menu_class::vst_option_menu;
constexpr menu_class dynamic = menu_class::dynamic_option_menu_ex;

const menu_row section_menu_rows[] = {
    {-26, {5, 213, 82, 228}, dynamic, {12, {5, 213}}, 0, CPoint(5, 213), CPoint(5, 213), 0x100000, section_grey,
     section_grey, section_black, pal(12, 2), {0, 0}, 9, 2, menu_model::pending_dsp_module_options, "", false, 0},
    // Draws no text (the heading names the selection); reacts inside its own rectangle only.
    {-165, {5, 4, 82, 19}, vst, {12, {5, 4}}, 12, std::nullopt, std::nullopt, 0x1301000, section_grey, section_grey,
     pal(7, 2), pal(7, 2), {90, 0}, 8, 0, menu_model::module_scope, "layer", false, 1, {}, {}, false,
     true},
    // The filter type: the voice filters over the filter table's scale of 8.
    {-189, {3, 133, 80, 147}, menu_class::automation, {14, {167, 56}}, 14, CPoint(167, 56), CPoint(167, 70),
     0x800000, section_grey, section_grey, pal(12, 2), pal(17, 2), {-3, 0}, 8, 2, menu_model::biquad_filter, " ",
     false, 1, {167, 84}, section_value(24)},
    {-325, {501, 45, 563, 59}, vst, {14, {176, 99}}, 14, CPoint(176, 113), CPoint(176, 113), 0x800000, section_grey,
     section_grey, pal(12, 2), pal(17, 2), {9, 0}, 8, 1, menu_model::pending_custom_output_options, "off", false, 2,
     {165, 1}},
    {-326, {487, 71, 536, 83}, dynamic, {14, {55, 163}}, 0, CPoint(55, 175), CPoint(55, 175), 0x100000, section_grey,
     section_grey, section_black, pal(12, 2), {0, 0}, 9, 2, menu_model::pending_standard_presets, "", false, 0},
    {-341, {81, 89, 221, 103}, menu_class::play_direction, {14, {62, 286}}, 0, CPoint(62, 300), CPoint(62, 300),
     0x800000, section_grey, section_grey, pal(12, 2), pal(17, 2), {13, 1}, 8, 1,
     menu_model::pending_play_direction_mode, "upwards & downwards", false, 2, {62, 314}},
    {-342, {3, 89, 80, 103}, vst, {14, {203, 286}}, 14, CPoint(203, 300), CPoint(203, 300), 0x800000, section_grey,
     section_grey, pal(12, 2), pal(17, 2), {3, 1}, 8, 1, menu_model::section_keyswitch, "C 1", false, 2, {203, 314}},
    // The insert-effect side, hidden until the section page's update shows it.
    {-370, {253, 235, 331, 247}, dynamic, {44, {248, 55}}, 0, CPoint(248, 67), CPoint(248, 67), 0x100000,
     section_black, section_black, section_black, pal(12, 2), {0, 0}, 9, 2, menu_model::pending_insert_modules, "",
     false, 0, {}, {}, true},
    {-372, {331, 235, 415, 247}, dynamic, {44, {298, 129}}, 0, CPoint(298, 141), CPoint(298, 141), 0x100000,
     section_black, section_black, section_black, section_black, {0, 0}, 8, 2, menu_model::pending_insert_presets, "",
     false, 0, {}, {}, true},
};

// ---- the buttons -------------------------------------------------------------------------------
//   tag, container, rect, class, strip and first image, image height, style, default, [value,
//   hidden]
constexpr button_class kick = button_class::kick;
constexpr button_class on_off = button_class::on_off;

const button_row section_button_rows[] = {
    {-242, page1, {316, 70, 361, 84}, on_off, {14, {297, 196}}, 14, 0x400000, none},
    {-248, page1, {53, 116, 76, 128}, on_off, {14, {249, 196}}, 12, 0x400000, none},
    {-249, page1, {53, 188, 76, 200}, on_off, {14, {273, 196}}, 12, 0x400000, none},
    {-250, page1, {542, 71, 567, 83}, on_off, {14, {1, 286}}, 12, 0, 1.0f},
    {-277, page1, {167, 213, 213, 228}, kick, {14, {307, 0}}, 15, 0, none},
    {-281, page1, {469, 71, 486, 83}, kick, {14, {11, 163}}, 12, 0, none},
    {-287, page1, {4, 189, 13, 198}, on_off, {14, {291, 286}}, 9, 0, none},
    {-312, page1, {522, 4, 568, 19}, on_off, {2, {1, 95}}, 15, 0, none},
    {-343, page1, {4, 73, 13, 82}, on_off, {14, {311, 286}}, 9, 0x40000000, none},
    {-368, page1, {515, 213, 568, 228}, on_off, {14, {20, 0}}, 15, 0, none},
    {-371, page1, {527, 235, 571, 247}, kick, {44, {327, 55}}, 12, 0, none, none, true},
    {-373, page1, {239, 237, 248, 246}, on_off, {44, {372, 55}}, 9, 0, none, none, true},
};

//   tag, rect, strip and first image, image height, style, bound to
const switch_row section_switch_rows[] = {
    {-166, {232, 72, 241, 81}, {14, {281, 286}}, 9, 0, section_value(23)},
    {-185, {4, 117, 13, 126}, {14, {301, 286}}, 9, 0x40, section_value(22)},
};

// ---- making the rows -----------------------------------------------------------------------------

void section_make_display(construction_plan& plan, const display_row& r) { build_value_display(plan, left_column::display_form_of(r)); }

menu_holder section_make_model(construction_plan& plan, const menu_row& r) {
    CVSTEffectEditor& e = plan.editor();
    void* owner = e.menu_owner_block.data();
    switch (r.model) {
    // The modifier rack menu.
    case menu_model::pending_dsp_module_options:
        return make_menu<dsp_module_options>("com.files.main/presets/Modifier Modules", "", e.engine, &e, owner, 0);
    // The edit scope of the modulation page: the layer, an alternate or sections.
    case menu_model::module_scope: return make_menu<modules_edit_select>(&e, owner, &e.engine);
    case menu_model::biquad_filter:
        return make_menu<biquad_filter_menu>(e.shared_menus.get_automation_access(), owner,
                                             make_automation_item(r.target), 0, 0);
    // The selected sections' custom output channel.
    case menu_model::pending_custom_output_options: return make_menu<custom_output_options>(owner, e.engine);
    // The volume envelope's presets; the section page's update points it at the selected
    // section's envelope, and a loaded preset brings the editor's envelope update (0x10046).
    case menu_model::pending_standard_presets:
        return make_menu<standard_presets_menu_ex>(e.engine, &e, "com.files.main/presets/Vol AHDSR", owner, "", 0, "qwp",
                                                   dsp::sampler::volume_ahdsr::chunk_tag, 0x10046);
    // The selected sections' direction and hand, the layer's split and repetition notes.
    case menu_model::pending_play_direction_mode: return make_menu<play_direction_mode>(owner, e.engine);
    case menu_model::section_keyswitch: return make_menu<section_keyswitch_menu>(owner, &e.engine, 0, -1);
    // The effect chooser of the selected section, with the hosted plug-ins of the engine.
    case menu_model::pending_insert_modules:
        return make_menu<dsp_fx_insert_modules_layer>(owner, e.engine, e.engine.get_services().host.plugin_libraries,
                                                      e.engine.get_services().host.effect_windows, &e);
    // The insert-effect bank presets of the section the page shows.
    case menu_model::pending_insert_presets:
        return make_menu<section_insert_fx_presets>(e.engine, &e, "com.files.main/presets/insert fx bank", owner, "",
                                                    "qwp");
    }
    return {};
}

void section_make_menu(construction_plan& plan, const menu_row& r) {
    CVSTEffectEditor& e = plan.editor();
    option_menu_spec s;
    s.tag = r.tag;
    s.into = page1;
    s.rect = r.rect;
    s.background = r.background;
    s.pressed_bitmap = r.pressed_bitmap;
    s.pressed_at = r.base_at;
    s.hover_at = r.pressed_at;
    s.style = r.style;
    s.fill = r.fill.resolve();
    s.pressed_fill = r.pressed_fill.resolve();
    s.text_colour = r.text.resolve();
    s.hover_text_colour = r.pressed_text.resolve();
    s.text_offset = r.text_offset;
    s.font_size = r.font_size;
    s.align = r.align;
    s.initial_text = r.initial_text;
    s.drag_stepping = r.drag_stepping;
    s.step_pixels = r.step_pixels;
    s.disabled_at = r.disabled_at;
    s.then.hidden = r.hidden;
    if (r.own_mouse_area) s.then.mouseable_area = r.rect;
    // The control takes its own reference; the holder drops the construction's.
    const menu_holder model = section_make_model(plan, r);
    switch (r.kind) {
    case menu_class::vst_option_menu: build_option_menu(plan, s, model.get()); return;
    case menu_class::dynamic_option_menu_ex: build_dynamic_option_menu(plan, s, model.get()); return;
    case menu_class::play_direction: {
        const CPoint at = s.background.at;
        auto* control = new play_direction_mode_menu(
            s.rect, plan.listener(), s.tag, plan.bitmap(s.background.bitmap), nullptr, at, s.style, s.fill,
            s.pressed_fill, construction_font, s.text_colour, s.text_offset, s.font_size, s.align, model.get(),
            s.initial_text, s.drag_stepping, s.step_pixels, s.pressed_at.value_or(at), s.hover_at.value_or(at),
            s.hover_text_colour, s.disabled_at, s.popup_offset, CRect());
        plan.place(-s.tag, page1, control, s.then);
        return;
    }
    case menu_class::automation: {
        const CPoint at = s.background.at;
        auto* control = new automation_vst_option_menu(
            s.rect, plan.listener(), s.tag, plan.bitmap(s.background.bitmap), plan.bitmap(s.pressed_bitmap), at,
            s.style, s.fill, s.pressed_fill, construction_font, s.text_colour, s.text_offset, s.font_size, s.align,
            model.get(), s.initial_text, s.drag_stepping, s.step_pixels, s.pressed_at.value_or(at),
            s.hover_at.value_or(at), s.hover_text_colour, s.disabled_at, s.popup_offset,
            e.shared_menus.get_automation_access(), e.shared_menus.get_automation_options(),
            make_automation_item(r.target), palette(117, 2), palette(32, 2), palette(112, 2), true, false, true);
        plan.place(-s.tag, page1, control, s.then);
        return;
    }
    }
}

void section_make_button(construction_plan& plan, const button_row& r) { left_column::build_button_row(plan, r); }

void section_make_switch(construction_plan& plan, const switch_row& r) {
    CVSTEffectEditor& e = plan.editor();
    const menu_ref menu(e.shared_menus.get_automation_options());
    auto* button = new automation_on_off_button(r.rect, plan.listener(), r.tag, e.shared_menus.get_automation_access(),
                                                menu, CPoint(), make_automation_item(r.target),
                                                plan.bitmap(r.strip.bitmap), nullptr, r.style, r.strip.at,
                                                r.image_height, false, true, false);
    plan.place(-r.tag, page1, button, set_values(std::nullopt, 0.0f));
}

// ---- the envelope display and the filter pad -------------------------------------------------------

void section_make_envelope(construction_plan& plan) {
    auto* envelope = new vst_ahdsr_display(envelope_rect, plan.listener(), envelope_tag, plan.bitmap(12), nullptr,
                                           envelope_ground, 0, fixed_colour::green, fixed_colour::light_green, true,
                                           envelope_curve_area, construction_font, construction_font_size, 0,
                                           palette(17, 2), envelope_label_row, palette(12, 2));
    plan.place(-envelope_tag, page1, envelope);
    plan.link(link_envelope_display);
}

void section_make_pad(construction_plan& plan) {
    // Travel: the pad's height and width less the 7 x 7 handle; the y axis runs upwards.
    auto* pad = new CVST2DControl(pad_rect, plan.listener(), pad_tag, plan.bitmap(12), nullptr, plan.bitmap(14),
                                  nullptr, 0, int32_t(pad_rect.height()) - pad_handle_size, 0,
                                  int32_t(pad_rect.width()) - pad_handle_size, false, true, style::invert_y, 128,
                                  pad_ground, pad_handle, pad_handle_size, pad_handle_size);
    plan.place(-pad_tag, page1, pad);
    // The frequency, the pad's first axis; added after the pad.
    plan.place(-pad_axis_tag, page1, new CVSTSlaveControl(CRect(), plan.listener(), pad_axis_tag, pad));
    plan.link(link_filter_pad);
}

void section_make_heading(construction_plan& plan) {
    CVSTEffectEditor& e = plan.editor();
    text_field_spec s;
    s.tag = -364;
    s.into = page1;
    s.rect = heading_rect;
    s.background = {12, heading_ground};
    s.second = {12, heading_ground};
    s.text_colour = palette(7, 2);
    s.editing_colour = fixed_colour::dark_grey;
    s.fill = fixed_colour::black;
    s.selection = fixed_colour::white;
    s.fifth_colour = fixed_colour::white;
    s.initial_text = "edit me";
    s.max_length = 31;
    s.text_offset = {0, 0};
    s.align = 0;
    build_text_field<modules_edit_text>(plan, s, &e.engine);
}

void section_make_cover(construction_plan& plan) {
    // No listener, no tag of its own; the section page's update shows it while no single
    // section is selected.
    auto* cover = new CVSTImageControl(cover_rect, nullptr, INT32_MIN, plan.bitmap(cover_bitmap));
    after_adding then;
    then.hidden = true;
    plan.place(cover_entry, page1, cover, then);
}

// ---- the lower area ---------------------------------------------------------------------------------

// The step displays' bars, beat dots and step dots (the sequencer's, then the modulator's)
// and the modulator's zero line.
constexpr std::array<CColor, 7> section_step_table{
    CColor{86, 184, 112, 255}, CColor{170, 180, 190, 255}, CColor{96, 106, 118, 255}, CColor{79, 159, 216, 255},
    CColor{170, 180, 190, 255}, CColor{96, 106, 118, 255}, CColor{240, 180, 60, 255}};

void section_make_module_rack(construction_plan& plan) {
    CVSTEffectEditor& e = plan.editor();
    module_view_parameters p;
    p.listener = &e;
    for (size_t i = 0; i < module_rack_bitmaps.size(); ++i) p.bitmaps[i] = plan.bitmap(module_rack_bitmaps[i]);
    p.font_size = construction_font_size;
    p.text_colour = palette(12, 2);
    p.font_name = construction_font;
    p.curve_colour = fixed_colour::green;
    p.curve_highlight_colour = fixed_colour::light_green;
    p.menu_owner = e.menu_owner_block.data();
    p.label_colours = {palette(17, 2), palette(12, 2)};
    p.handle_bitmap = plan.bitmap(2);
    p.field_colours = {palette(102, 2), palette(102, 2), palette(2, 7), palette(12, 2)};
    p.engine = &e.engine;
    p.grid_colour = palette(7, 7);
    p.shared_menus = &e.shared_menus;
    p.settings = &e.rack_state;
    p.midi_view = &e.audio_pools;
    p.step_colours = {palette(32, 7), palette(67, 7)};
    p.step_table = section_step_table;
    p.midi_file_colours = {palette(12, 2), palette(32, 2)};
    p.module_bitmaps = make_module_view_bitmaps(&e.get_bitmaps());
    module_scroll_bar_setup bar;
    bar.rect = module_rack_bar;
    bar.listener = &e.module_listener;
    bar.background = plan.bitmap(module_rack_bitmap);
    bar.handle = plan.bitmap(2);
    bar.background_offset = module_rack_bar_ground;
    bar.style = VST::Controls::slider_style::hit_across;
    auto* rack = new dsp_module_edit_view(module_rack_rect, plan.bitmap(module_rack_bitmap), module_rack_ground, 0, p,
                                          bar);
    plan.place(module_rack_entry, page1, rack);
    plan.keep(e.module_rack, rack);
    plan.keep(e.module_listener.rack, rack);
}

// The routing editor left of the rack: its rows report to the editor, its scroll bar to the
// editor's modulation listener, which lays the rows out and passes the learn events on.
void section_make_routing_editor(construction_plan& plan) {
    CVSTEffectEditor& e = plan.editor();
    modifier_row_args row;
    row.menu_owner = e.menu_owner_block.data();
    row.listener = &e;
    row.background = plan.bitmap(13);
    row.shared_bitmap = plan.bitmap(37);
    row.font_name = construction_font;
    row.font_size = construction_font_size;
    row.colours.text = palette(12, 2);
    row.colours.amount_text = fixed_colour::green;
    row.colours.curve_fill = palette(17, 2);
    row.colours.curve_line = fixed_colour::light_green;
    row.colours.active_text = palette(92, 2);
    row.colours.bars = palette(32, 7);
    row.colours.line = palette(67, 7);
    // The rack is built before the list; the editor keeps it only once the plan is complete.
    row.rack = dynamic_cast<dsp_module_edit_view*>(plan.entry(module_rack_entry));
    row.engine = &e.engine;
    row.automation.access = e.shared_menus.get_automation_access();
    row.automation.menu = e.shared_menus.get_automation_options();
    row.settings = &e.rack_state;
    modifier_scroll_bar_setup bar;
    bar.listener = &e.modulation_listener;
    bar.background = plan.bitmap(12);
    bar.handle = plan.bitmap(2);
    bar.background_offset = routing_bar_ground;
    bar.style = VST::Controls::slider_style::hit_across;
    auto* list = new dsp_modifier_edit_view(routing_rect, plan.bitmap(12), routing_ground, row, bar);
    plan.place(routing_entry, page1, list);
    plan.keep(e.modulation_listener.view, list);
    plan.link([&e](construction_plan&) { e.modulation_listener.forward = &e; });
}

void section_make_effect_column(construction_plan& plan) {
    CVSTEffectEditor& e = plan.editor();
    fx_view_context c;
    c.listener = &e;
    c.bitmaps = e.effect_view_bitmaps;
    c.header_bitmap = plan.bitmap(44);
    set_effect_view_colours(c);
    c.colour_2 = palette(32, 7);
    c.font_name = construction_font;
    c.preset_context = e.menu_owner_block.data();
    c.automation_menu = e.shared_menus.get_automation_options();
    c.bitmap_b = plan.bitmap(45);
    c.bitmap_c = plan.bitmap(47);
    c.file_services = {&e.settings, &e.audio_pools, &e.audio_pools};
    c.engine = &e.engine;
    c.automation = e.shared_menus.get_automation_access();
    fx_scroll_bar_setup bar;
    bar.rect = effect_column_bar;
    bar.listener = &e.effect_listener;
    bar.background = plan.bitmap(12);
    bar.handle = plan.bitmap(2);
    bar.background_offset = effect_column_bar_ground;
    bar.style = VST::Controls::slider_style::hit_across;
    auto* column = new dsp_fx_module_edit_view(effect_column_rect, plan.bitmap(12), effect_column_ground, 0, c, bar);
    after_adding then;
    then.hidden = true;
    plan.place(effect_column_entry, page1, column, then);
    plan.keep(e.section_effects, column);
    plan.keep(e.effect_listener.owner, column);
}

} // namespace

std::span<const display_row> envelope_displays() { return section_envelope_rows; }
std::span<const display_row> value_displays() { return section_value_rows; }
std::span<const menu_row> menus() { return section_menu_rows; }
std::span<const button_row> buttons() { return section_button_rows; }
std::span<const switch_row> switches() { return section_switch_rows; }
std::span<const int32_t> decade_step_tags() { return section_decade_tags; }

void link_envelope_display(construction_plan& plan) {
    auto* envelope = dynamic_cast<vst_ahdsr_display*>(plan.entry(-envelope_tag));
    if (!envelope) throw construction_error(-envelope_tag, "entry 61 holds no envelope display");
    // It draws its envelope from its members by position.
    if (!envelope->get_partners().empty())
        throw construction_error(-envelope_tag, "the envelope display at entry 61 has members already");
    std::vector<CControl*> members;
    for (int32_t tag = first_envelope_member; tag >= last_envelope_member; --tag) {
        auto* member = dynamic_cast<CControl*>(plan.entry(-tag));
        if (!member)
            throw construction_error(-envelope_tag, "the envelope display at entry 61 lacks its member at entry " +
                                                        std::to_string(-tag));
        members.push_back(member);
    }
    for (CControl* member : members) envelope->add_partner(member);
}

void link_filter_pad(construction_plan& plan) {
    auto* pad = dynamic_cast<CVST2DControl*>(plan.entry(-pad_tag));
    if (!pad) return;
    if (auto* linked = dynamic_cast<CControl*>(plan.entry(pad_linked_entry))) pad->link_control(linked);
}

} // namespace VST::quendel::section_page

namespace VST::quendel {

void construct_section_page(construction_plan& plan) {
    using namespace section_page;
    for (const display_row& r : envelope_displays()) section_make_display(plan, r);
    for (const display_row& r : value_displays()) section_make_display(plan, r);
    for (int32_t tag : decade_step_tags())
        plan.after_added(-tag, [](platform::gui::CView& v) {
            if (auto* c = dynamic_cast<VST::Controls::CVSTControl*>(&v)) c->step_callback = large_value_step;
        });
    for (const menu_row& r : menus()) section_make_menu(plan, r);
    for (const button_row& r : buttons()) section_make_button(plan, r);
    for (const switch_row& r : switches()) section_make_switch(plan, r);
    section_make_envelope(plan);
    section_make_pad(plan);
    section_make_heading(plan);
    section_make_cover(plan);
    section_make_module_rack(plan);

    section_make_routing_editor(plan);

    section_make_effect_column(plan);
}

void set_effect_view_colours(fx_view_context& c) {
    c.colour_1 = palette(107, 2);
    c.colour_4 = palette(17, 2);
    c.colour_5 = palette(12, 2);
    c.colour_values = {palette(47, 2), palette(17, 7), palette(47, 2), palette(117, 2), palette(32, 2), palette(112, 2)};
    c.more_colour_values = {palette(32, 2), palette(12, 2)};
}

} // namespace VST::quendel
