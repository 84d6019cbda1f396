#include "editor/modulation/arranger_module_edit_view.h"

#include <algorithm>
#include <cmath>

#include "base/memory/intrusive_ptr.h"
#include "controls/automated_menus.h"
#include "controls/automation_controls.h"
#include "controls/automation_option_menu.h"
#include "controls/buttons.h"
#include "controls/clip_scope.h"
#include "controls/option_menu_control.h"
#include "controls/picture_controls.h"
#include "controls/text_edit.h"
#include "controls/value_formatters.h"
#include "editor/midi/arranger_chord_menu.h"
#include "editor/midi/arranger_menus.h"
#include "editor/midi/midi_import_menus.h"
#include "engine/sampler_engine.h"
#include "gui/drag_container.h"
#include "modulation/arranger_chords.h"
#include "modulation/midi_region.h"

namespace VST::quendel {

namespace {

using arr_module = dsp::sampler::arranger_dsp_module;

constexpr uint32_t arr_view_menu_style = 0x100000;
constexpr uint32_t arr_view_automated_menu_style = 0x110000;
constexpr CColor arr_view_black{0, 0, 0, 255};
constexpr int32_t arr_view_expanded_bit = 1;
constexpr CPoint arr_view_display_looks{1, 820};
constexpr CPoint arr_view_caption_look{449, 790};
constexpr const char* arr_view_bank_folder = "com.files.main/presets/Arranger Bank";

// The option bit each switch writes.
struct arr_view_switch {
    int32_t tag;
    int32_t bit;
};
constexpr arr_view_switch arr_view_switches[] = {
    {arranger_module_edit_view::tag_expand, arr_view_expanded_bit},
    {arranger_module_edit_view::tag_midi_out, arr_module::option_midi_out},
    {arranger_module_edit_view::tag_continue, arr_module::option_continue},
    {arranger_module_edit_view::tag_latch, arr_module::option_latch},
    {arranger_module_edit_view::tag_key_velocity, arr_module::option_key_velocity},
    {arranger_module_edit_view::tag_follow, arr_module::option_follow},
    {arranger_module_edit_view::tag_octave_follow, arr_module::option_octave_follow},
};

double arr_view_percent_of(float v) { return std::trunc(double(module_edit_view::unit(v)) * 1000.0 + 0.5) * 0.1; }
int32_t arr_view_signed_of(float v) { return int32_t(std::trunc(double(module_edit_view::unit(v)) * 254.0 + 0.5)) - 127; }
int32_t arr_view_velocity_of(float v) { return int32_t(std::trunc(double(module_edit_view::unit(v)) * 127.0 + 0.5)); }

} // namespace

module_edit_view* arranger_module_edit_view::create(const module_view_args& args) {
    // The step sequencer pro is an arranger too, with a view of its own.
    if (!args.module || args.module->get_type_id() != arr_module::type_id) return nullptr;
    auto* m = dynamic_cast<arr_module*>(args.module);
    return m ? new arranger_module_edit_view(args, *m) : nullptr;
}

CPoint arranger_module_edit_view::ground_point(const CPoint& p) const {
    const CPoint& origin = getBackgroundOffset();
    return CPoint(origin.x + p.x, origin.y + p.y);
}

automation_param_display* arranger_module_edit_view::add_display(int32_t tag, const CRect& rect, int32_t parameter,
                                                                 double range, double minimum, double steps,
                                                                 double drag, VST::Controls::string_convert format,
                                                                 const CPoint& ground, const CPoint& text_offset) {
    // The well comes from the view's own ground, the other looks from the shared sheet.
    const VST::Controls::menu_ref menu(automation.menu);
    return add_control(new obl_automation_param_display(
        rect, this, tag, automation.access, menu, CPoint(), address_of(parameter), getBackground(), shared_bitmap,
        range, minimum, steps, 0.0, drag, shared_bitmap, 0, 2, 3, name_font, value_colour, automation.colours[0],
        automation.colours[1], automation.colours[2], arr_view_black, arr_view_black, text_offset, name_font_size,
        platform::gui::kRightText, format, true, ground_point(ground), arr_view_display_looks, arr_view_display_looks,
        display_colour, shared_bitmap, arr_view_display_looks, nullptr, CPoint(), "", 32, display_colour, 0, 0, 0,
        nullptr, true, false));
}

VST::Controls::vst_option_menu* arranger_module_edit_view::add_menu(const CRect& rect, int32_t tag,
                                                                    platform::option_menu::menu* menu,
                                                                    const CPoint& look, const CPoint& pressed,
                                                                    const char* text) {
    return add_control(new VST::Controls::vst_option_menu(
        rect, this, tag, shared_bitmap, shared_bitmap, look, arr_view_menu_style, arr_view_black, arr_view_black,
        name_font, value_colour, CPoint(-3, -1), name_font_size, platform::gui::kRightText, menu, text, false, 1, look,
        pressed, value_colour, pressed, CPoint(), CRect()));
}

automation_vst_option_menu* arranger_module_edit_view::add_automated_menu(const CRect& rect, int32_t tag,
                                                                          int32_t parameter,
                                                                          platform::option_menu::menu* menu,
                                                                          const CPoint& look, const CPoint& pressed,
                                                                          const char* text) {
    return add_control(new automation_vst_option_menu(
        rect, this, tag, shared_bitmap, shared_bitmap, look, arr_view_automated_menu_style, arr_view_black,
        arr_view_black, name_font, value_colour, CPoint(-3, -1), name_font_size, platform::gui::kRightText, menu, text,
        false, 1, look, pressed, value_colour, pressed, CPoint(), automation.access, automation.menu,
        address_of(parameter), automation.colours[0], automation.colours[1], automation.colours[2], true, false, true));
}

VST::Controls::text_edit* arranger_module_edit_view::add_text(const CRect& rect, int32_t tag, const CPoint& ground,
                                                              int32_t length, int32_t font_size, const CColor& colour,
                                                              bool editable) {
    return add_control(new VST::Controls::text_edit(
        rect, this, tag, getBackground(), ground_point(ground), 1.0, 0.0, nullptr, CPoint(), nullptr, CPoint(), colour,
        colour, arr_view_black, display_colour, colour, 0, editable, "N/A", length, name_font, font_size, CPoint(3, 0),
        0, 0, 0, nullptr, CPoint(), 0, nullptr, ""));
}

arranger_module_edit_view::arranger_module_edit_view(const module_view_args& args, arr_module& m)
    : module_edit_view(args, open_height_pixels, false, bypass_parameter), arranger(m) {
    add_preset_control(CRect(278, 1, 329, 15), tag_presets, "Arranger");
    const VST::Controls::menu_ref shared_menu(automation.menu);
    const auto plain_switch = [&](const CRect& rect, int32_t tag, const CPoint& look) {
        add_control(new VST::Controls::CVSTOnOffButton(rect, this, tag, shared_bitmap, nullptr, 0, look, 14, false));
    };
    const auto automated_switch = [&](const CRect& rect, int32_t tag, int32_t parameter, const CPoint& look) {
        add_control(new obl_automation_on_off_button(rect, this, tag, automation.access, shared_menu, CPoint(),
                                                     address_of(parameter), shared_bitmap, nullptr, 0, look, 14,
                                                     false, true, false));
    };
    plain_switch(CRect(12, 77, 68, 91), tag_expand, CPoint(259, 761));
    automated_switch(CRect(229, 1, 274, 15), tag_midi_out, 14, CPoint(104, 1030));
    automated_switch(CRect(109, 1, 165, 15), tag_continue, 11, CPoint(547, 1030));
    plain_switch(CRect(266, 77, 322, 91), tag_latch, CPoint(202, 761));
    automated_switch(CRect(169, 1, 225, 15), tag_key_velocity, 13, CPoint(47, 1030));

    // The menus are shared: each control takes its own reference, the holders here let go.
    memory::intrusive_ptr<chord_type_option_menu> chords(new chord_type_option_menu(menu_owner, &arranger, this));
    chord_menu = chords.get();
    add_menu(CRect(12, 159, 119, 172), tag_chord, chords.get(), CPoint(284, 790), CPoint(284, 803), "please select...");

    memory::intrusive_ptr<arranger_import_option_menu> files(
        new arranger_import_option_menu(menu_owner, &arranger, automation.menu, engine, this));
    midi_file_menu = files.get();
    midi_file = add_control(new arranger_midi_import(
        files.get(), args.midi_file_colours[0], args.midi_file_colours[1], CRect(134, 159, 322, 172), this,
        tag_midi_file, shared_bitmap, shared_bitmap, CPoint(67, 914), arr_view_menu_style, arr_view_black,
        arr_view_black, name_font, value_colour, CPoint(-3, -1), name_font_size, platform::gui::kRightText, "import",
        false, 1, CPoint(67, 914), CPoint(67, 927), value_colour, CPoint(67, 927), CPoint(), CRect()));

    chord_label = add_text(CRect(80, 44, 254, 90), tag_chord_label, CPoint(80, 44), chord_label_length,
                           name_font_size + 8, name_colour, false);

    memory::intrusive_ptr<arranger_mode_option_menu> modes(
        new arranger_mode_option_menu(menu_owner, &arranger, engine, this));
    mode_menu = modes.get();
    add_menu(CRect(256, 125, 322, 138), tag_mode, modes.get(), CPoint(284, 790), CPoint(284, 803), "1");

    memory::intrusive_ptr<arranger_bank_option_menu> banks;
    if (engine) banks = new arranger_bank_option_menu(menu_owner, arr_view_bank_folder, &arranger, *engine, this);
    bank_menu = banks.get();
    add_menu(CRect(12, 125, 119, 138), tag_bank, banks.get(), CPoint(284, 790), CPoint(284, 803), "1");

    memory::intrusive_ptr<arranger_keyswitch_menu> keys(new arranger_keyswitch_menu(menu_owner, &arranger, engine, 0));
    keyswitch_menu = keys.get();
    add_menu(CRect(134, 125, 200, 138), tag_keyswitch, keys.get(), CPoint(160, 790), CPoint(160, 803), "1");

    memory::intrusive_ptr<arranger_input_quantize_menu> quantize(
        new arranger_input_quantize_menu(automation.access, menu_owner, address_of(18), 0));
    add_automated_menu(CRect(266, 56, 322, 69), tag_input_quantize, 18, quantize.get(), CPoint(1, 790),
                       CPoint(1, 803), "off");

    memory::intrusive_ptr<key_type_option_menu> key_types(new key_type_option_menu(menu_owner, &arranger, this));
    key_menu = key_types.get();
    add_menu(CRect(12, 56, 68, 69), tag_key, key_types.get(), CPoint(392, 790), CPoint(392, 803), "1");

    // The displays, 21 to 33 by tag.
    using VST::Controls::format_integer;
    using VST::Controls::format_percent_one_decimal;
    const CPoint tight(0, 0);
    const CPoint inset(-4, 0);
    add_display(tag_window_low, CRect(94, 262, 123, 273), 7, 127, 0, 127, 1, &format_integer, CPoint(94, 360), tight);
    add_display(tag_window_high, CRect(129, 262, 158, 273), 8, 127, 0, 127, 1, &format_integer, CPoint(129, 360),
                tight);
    add_display(tag_output_low, CRect(94, 194, 123, 205), 9, 127, 0, 127, 1, &format_integer, CPoint(94, 292), tight);
    add_display(tag_output_high, CRect(129, 194, 158, 205), 10, 127, 0, 127, 1, &format_integer, CPoint(129, 292),
                tight);
    memory::intrusive_ptr<time_sync_menu> grid(new time_sync_menu(automation.access, menu_owner, address_of(16), 0, true));
    add_automated_menu(CRect(175, 193, 240, 206), tag_grid, 16, grid.get(), CPoint(160, 790), CPoint(160, 803), "off");
    add_display(tag_timing_random, CRect(94, 227, 158, 239), 2, 100, 0, 1000, 10, &format_percent_one_decimal,
                CPoint(94, 326), inset);
    add_display(tag_velocity_random, CRect(176, 227, 240, 239), 3, 100, 0, 1000, 10, &format_percent_one_decimal,
                CPoint(176, 326), inset);
    add_display(tag_note_omission, CRect(257, 227, 321, 239), 4, 100, 0, 1000, 10, &format_percent_one_decimal,
                CPoint(257, 326), inset);
    add_display(tag_transpose, CRect(13, 262, 77, 273), 5, 254, -127, 254, 1, &VST::Controls::format_semitones_signed,
                CPoint(13, 360), inset);
    add_display(tag_velocity_offset, CRect(13, 194, 77, 205), 6, 254, -127, 254, 1,
                &VST::Controls::format_velocity_offset, CPoint(13, 292), inset);
    add_display(tag_swing, CRect(257, 194, 321, 205), 0, 100, 0, 1000, 10, &format_percent_one_decimal,
                CPoint(257, 292), inset);
    add_display(tag_note_length, CRect(13, 228, 77, 239), 1, 100, 0, 1000, 10, &format_percent_one_decimal,
                CPoint(13, 326), inset);
    memory::intrusive_ptr<midi_speed_menu_ex> speeds(
        new midi_speed_menu_ex(automation.access, menu_owner, address_of(17), 2, true));
    add_automated_menu(CRect(175, 261, 240, 274), tag_speed, 17, speeds.get(), CPoint(160, 790), CPoint(160, 803),
                       "off");

    plain_switch(CRect(256, 260, 322, 274), tag_follow, CPoint(316, 761));
    plain_switch(CRect(256, 243, 322, 257), tag_octave_follow, CPoint(383, 761));
    info = add_text(CRect(80, 21, 321, 35), tag_info, CPoint(80, 21), info_length, name_font_size, value_colour, true);
    keyswitch_caption = add_control(new VST::Controls::CVSTImageControl(CRect(134, 112, 200, 125), nullptr, -1,
                                                                         shared_bitmap));
    keyswitch_caption->bitmap_offsets[0] = arr_view_caption_look;

    for (int32_t tag : {tag_window_low, tag_output_low, tag_timing_random, tag_velocity_random, tag_note_omission,
                        tag_swing})
        control_of(tag)->setDefaultValue(0.0f);
    for (int32_t tag : {tag_window_high, tag_output_high, tag_note_length}) control_of(tag)->setDefaultValue(1.0f);
    enable_controls();
    update_controls();
}

bool arranger_module_edit_view::is_expanded() const {
    return is_open() && arranger.has_option(arr_view_expanded_bit);
}

int32_t arranger_module_edit_view::get_height() const {
    if (!is_open()) return folded_height;
    return is_expanded() ? expanded_height_pixels : open_height_pixels;
}

std::string arranger_module_edit_view::chord_label_text(const midi::chord& chord, int32_t mode) {
    if (chord.root < 0) return "- -";
    std::string text = dsp::sampler::arranger_root_name(dsp::sampler::pitch_class_of(chord.root));
    if (mode == arr_module::mode_single) text += std::to_string(chord.root / 12 - 2);
    if (chord.type >= 1 && chord.type < dsp::sampler::arranger_chord_count) {
        const char* name = dsp::sampler::arranger_chord(chord.type).display_name;
        if (*name) text += std::string(" ") + name;
    }
    return text;
}

void arranger_module_edit_view::update_chord_label() {
    const std::string text = chord_label_text(arranger.get_chord(), arranger.get_mode());
    // Set only when it changed: the idle pass asks every time.
    if (chord_label->get_text() != text || chord_label->editing) {
        chord_label->set_text(text);
        chord_label->editing = false;
        chord_label->setDirty(true);
    }
}

void arranger_module_edit_view::refresh_values() {
    update_header();
    for (const arr_view_switch& s : arr_view_switches)
        control_of(s.tag)->setValue(arranger.has_option(s.bit) ? 1.0f : 0.0f);
    const dsp::sampler::arranger_settings& s = arranger.get_settings();
    const auto percent = [this](int32_t tag, float m) { control_of(tag)->setValue(unit(double(m) * 0.01)); };
    const auto signed_value = [this](int32_t tag, int32_t m) {
        control_of(tag)->setValue(unit((double(m) + 127.0) / 254.0));
    };
    const auto velocity = [this](int32_t tag, int32_t m) { control_of(tag)->setValue(unit(double(m) / 127.0)); };
    percent(tag_swing, s.swing.get());
    percent(tag_timing_random, s.jitter.get());
    percent(tag_velocity_random, s.velocity_randomisation.get());
    percent(tag_note_omission, s.skipping.get());
    percent(tag_note_length, s.note_length.get());
    signed_value(tag_transpose, s.transpose.get());
    signed_value(tag_velocity_offset, s.velocity_offset.get());
    velocity(tag_window_low, s.input_velocity_low.get());
    velocity(tag_window_high, s.input_velocity_high.get());
    velocity(tag_output_low, s.output_velocity_low.get());
    velocity(tag_output_high, s.output_velocity_high.get());
    update_chord_label();
}

void arranger_module_edit_view::update_controls() {
    refresh_values();
    midi_file->setDirty(true);
    chord_menu->rebuild();
    info->set_text(arranger.get_bank_source());
    info->editing = false;
    info->setDirty(true);
    chord_label->set_text(chord_label_text(arranger.get_chord(), arranger.get_mode()));
    chord_label->editing = false;
}

void arranger_module_edit_view::update(CDrawContext* context) {
    platform::gui::CViewContainer::update(context);
    refresh_values();
    enable_controls();
}

void arranger_module_edit_view::enable_controls() {
    const bool open = is_open();
    const bool expanded = is_expanded();
    const int32_t mode = arranger.get_mode();
    const bool banks = arranger.get_banks().size() > 1;
    for (int32_t tag : {int32_t(tag_expand), int32_t(tag_latch), int32_t(tag_chord_label), int32_t(tag_info),
                        int32_t(tag_input_quantize)})
        control_of(tag)->setVisible(open);
    const bool key_shown = mode == arr_module::mode_complex ||
                           ((mode == arr_module::mode_easy || mode == arr_module::mode_medium) &&
                            arranger.has_option(arr_module::option_harmoniser));
    control_of(tag_key)->setVisible(open && key_shown);
    for (int32_t tag = tag_window_low; tag <= tag_follow; ++tag) control_of(tag)->setVisible(expanded);
    for (int32_t tag : {int32_t(tag_chord), int32_t(tag_midi_file), int32_t(tag_mode), int32_t(tag_bank)})
        control_of(tag)->setVisible(expanded);
    control_of(tag_keyswitch)->setVisible(expanded && banks);
    keyswitch_caption->setVisible(expanded && banks);
    control_of(tag_octave_follow)->setVisible(expanded && mode == arr_module::mode_complex);
}

void arranger_module_edit_view::control_changed(platform::gui::CControl* control) {
    const float v = control->getValue();
    dsp::sampler::arranger_settings& s = arranger.get_settings();
    const int32_t tag = control->getTag();
    for (const arr_view_switch& sw : arr_view_switches)
        if (sw.tag == tag) {
            arranger.set_option(sw.bit, is_on(v));
            if (tag == tag_expand) {
                enable_controls();
                if (editor_listener) editor_listener->message(message_module_view_changed, nullptr);
            }
            return;
        }
    switch (tag) {
    case tag_mode:
    case tag_bank: enable_controls(); return;
    case tag_window_low: {
        // The window stays in order: low never passes high.
        const float high = unit(double(s.input_velocity_high.get()) / 127.0);
        s.input_velocity_low.set(arr_view_velocity_of(std::min(unit(v), high)));
        update_controls();
        return;
    }
    case tag_window_high: {
        const float low = unit(double(s.input_velocity_low.get()) / 127.0);
        s.input_velocity_high.set(arr_view_velocity_of(std::max(unit(v), low)));
        update_controls();
        return;
    }
    case tag_output_low: s.output_velocity_low.set(arr_view_velocity_of(v)); update_controls(); return;
    case tag_output_high: s.output_velocity_high.set(arr_view_velocity_of(v)); update_controls(); return;
    case tag_timing_random: s.jitter.set(float(arr_view_percent_of(v))); update_controls(); return;
    case tag_velocity_random: s.velocity_randomisation.set(float(arr_view_percent_of(v))); update_controls(); return;
    case tag_note_omission: s.skipping.set(float(arr_view_percent_of(v))); update_controls(); return;
    case tag_swing: s.swing.set(float(arr_view_percent_of(v))); update_controls(); return;
    case tag_note_length: s.note_length.set(float(arr_view_percent_of(v))); update_controls(); return;
    case tag_transpose: s.transpose.set(arr_view_signed_of(v)); return;
    case tag_velocity_offset: s.velocity_offset.set(arr_view_signed_of(v)); return;
    case tag_info: arranger.set_bank_source(info->get_text()); return;
    default:
        // The menus act through their menus; the chord label is the view's own.
        return;
    }
}

int32_t arranger_module_edit_view::message(int32_t id, void*) {
    if (id != message_module_preset_loaded) return 0;
    update_controls();
    enable_controls();
    setDirty(true);
    if (editor_listener) editor_listener->message(message_module_view_changed, nullptr);
    return 0;
}

void arranger_module_edit_view::drawBackgroundRect(CDrawContext* context, const CRect& rect) {
    const CCoord look = !is_open() ? open_height_pixels + expanded_height_pixels
                                   : (is_expanded() ? open_height_pixels : 0);
    const CPoint& origin = getBackgroundOffset();
    if (CBitmap* ground = getBackground())
        ground->draw(context, rect, CPoint(origin.x + rect.left - size_.left, origin.y + look + rect.top - size_.top));
    VST::Controls::clip_scope clip(context, rect);
    context->setFont(name_font, name_font_size, 0);
    context->setFontColor(name_colour);
    CRect name = name_rect;
    name.offset(size_.left, size_.top);
    context->drawString(module->get_display_name(), name, false, platform::gui::kLeftText);
}

void arranger_module_edit_view::onDragEnter(CDrawContext*, platform::gui::CDragContainer*, const CPoint&) {}
void arranger_module_edit_view::onDragMove(CDrawContext*, platform::gui::CDragContainer*, const CPoint&) {}
void arranger_module_edit_view::onDragLeave(CDrawContext*, platform::gui::CDragContainer*, const CPoint&) {}

bool arranger_module_edit_view::onDrop(CDrawContext*, platform::gui::CDragContainer* drag, const CPoint&) {
    const bool taken = drop_midi_file(drag, [this](const std::string& bytes, const std::string& name) {
        midi::midi_region region(960, 0);
        import_midi_bytes(bytes, region);
        region.name = name;
        if (engine) engine->reset_all_layers();
        arranger.set_track_region(arranger.get_edit_bank(), arranger.get_edit_slot(), region);
    });
    if (taken) message(message_module_preset_loaded, nullptr);
    return taken;
}

} // namespace VST::quendel
