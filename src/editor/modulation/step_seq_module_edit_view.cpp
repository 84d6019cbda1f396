#include "editor/modulation/step_seq_module_edit_view.h"

#include "base/memory/intrusive_ptr.h"
#include "controls/automated_menus.h"
#include "controls/automation_controls.h"
#include "controls/automation_option_menu.h"
#include "controls/buttons.h"
#include "controls/option_menu_control.h"
#include "controls/param_display_deluxe.h"
#include "controls/value_formatters.h"
#include "controls/value_steps.h"
#include "editor/modulation/module_menus.h"
#include "editor/modulation/step_displays.h"

namespace VST::quendel {

namespace {

using dsp::sampler::module_restart_per_note;
using dsp::sampler::step_align_to_song;
using dsp::sampler::step_bipolar;
using dsp::sampler::step_tempo_sync;

constexpr uint32_t step_mod_view_menu_style = 0x100000;
constexpr uint32_t step_mod_view_note_style = 0x110000;
constexpr CColor step_mod_view_black{0, 0, 0, 255};

// The module's parameters behind the controls.
enum step_mod_view_parameter : int32_t {
    step_mod_switch_parameter = 0,
    step_mod_bipolar_parameter = 1,
    step_mod_count_parameter = 2,
    step_mod_song_parameter = 4,
    step_mod_delay_parameter = 5,
    step_mod_smoothing_parameter = 6,
    step_mod_speed_parameter = 7,
    step_mod_swing_parameter = 8,
    step_mod_sync_parameter = 10,
    step_mod_note_parameter = 11,
};

module_display_spec step_mod_view_spec(int32_t tag, const CRect& rect, int32_t parameter, CCoord look_x, double range,
                                       double minimum, double steps, double drag_step,
                                       VST::Controls::string_convert format) {
    module_display_spec s;
    s.rect = rect;
    s.tag = tag;
    s.parameter = parameter;
    s.range = range;
    s.minimum = minimum;
    s.steps = steps;
    s.drag_step = drag_step;
    s.format = format;
    s.looks = {CPoint(look_x, 184), CPoint(look_x, 196), CPoint(look_x, 208)};
    return s;
}

float step_mod_view_bit(bool on) { return on ? 1.0f : 0.0f; }

} // namespace

VST::Controls::CVSTParamDisplayDeluxe* make_step_readout(module_edit_view& view, CBitmap* ground, const CRect& rect,
                                                         int32_t tag, double range, double steps,
                                                         VST::Controls::string_convert format, double offset,
                                                         const std::string& font, int32_t font_size,
                                                         const CColor& text, const CColor& display) {
    CBitmap* shared = view.get_shared_bitmap();
    auto* d = new VST::Controls::CVSTParamDisplayDeluxe(
        rect, &view, tag, ground, shared, range, offset, steps, 0.0, 10.0, shared, 0, 2, 3, font, text,
        step_mod_view_black, step_mod_view_black, CPoint(-3, -1), font_size, platform::gui::kRightText, format, true,
        CPoint(rect.left, rect.top), CPoint(242, 52), CPoint(242, 52), display, shared, CPoint(242, 66), nullptr,
        CPoint(), "", 32, display, 0, 0, 0, nullptr);
    // Display only: the readouts follow the step display.
    d->setMouseEnabled(false);
    return d;
}

module_edit_view* step_seq_module_edit_view::create(const module_view_args& args) {
    auto* m = dynamic_cast<dsp::sampler::step_sequenzer_modifier_module*>(args.module);
    return m ? new step_seq_module_edit_view(args, *m) : nullptr;
}

step_seq_module_edit_view::step_seq_module_edit_view(const module_view_args& args,
                                                     dsp::sampler::step_sequenzer_modifier_module& m)
    : module_edit_view(args, open_height_pixels, true, bypass_parameter), steps(m) {
    add_preset_control(CRect(246, 1, 297, 15), tag_presets, "step modulator");

    // The menus are shared: the control takes its own reference, the holder here lets go.
    memory::intrusive_ptr<step_mod_loop_menu> loops(new step_mod_loop_menu(menu_owner));
    loops->module = &steps;
    loop_menu = add_control(new VST::Controls::vst_option_menu(
        CRect(159, 1, 209, 15), this, tag_loop, shared_bitmap, shared_bitmap, CPoint(1, 33), step_mod_view_menu_style,
        step_mod_view_black, step_mod_view_black, name_font, value_colour, CPoint(-3, -1), name_font_size,
        platform::gui::kRightText, loops.get(), "loop", false, 1, CPoint(1, 33), CPoint(1, 47), value_colour,
        CPoint(1, 47), CPoint(), CRect()));

    speed = add_control(make_display(step_mod_view_spec(tag_speed, CRect(135, 18, 236, 30), step_mod_speed_parameter,
                                                        176, 200, 0, 20000, 100, &VST::Controls::format_hertz)));
    speed->setDefaultValue(speed_default);
    delay = add_control(make_display(step_mod_view_spec(tag_delay, CRect(163, 139, 244, 151), step_mod_delay_parameter,
                                                        365, 99000, 0, 9900000, 100, &VST::Controls::format_time)));
    delay->setDefaultValue(0.0f);
    module_switch = add_control(new VST::Controls::CVSTOnOffButton(
        CRect(301, 1, 329, 15), this, tag_switch, shared_bitmap, nullptr, 0, CPoint(93, 1), 14, true));
    module_switch->setDefaultValue(1.0f);
    const VST::Controls::menu_ref automation_menu(automation.menu);
    sync = add_control(new obl_automation_on_off_button(
        CRect(213, 1, 242, 15), this, tag_sync, automation.access, automation_menu, CPoint(),
        address_of(step_mod_sync_parameter), shared_bitmap, nullptr, 0, CPoint(37, 914), 14, true, true, false));

    const automation_item note_address = address_of(step_mod_note_parameter);
    memory::intrusive_ptr<time_sync_menu> notes(
        new time_sync_menu(automation.access, menu_owner, note_address, sync_note_default, false));
    sync_note = add_control(new automation_vst_option_menu(
        CRect(135, 18, 236, 30), this, tag_sync_note, shared_bitmap, shared_bitmap, CPoint(176, 184),
        step_mod_view_note_style, step_mod_view_black, step_mod_view_black, name_font, value_colour, CPoint(-3, -1),
        name_font_size, platform::gui::kRightText, notes.get(), "1", false, 1, CPoint(176, 184), CPoint(176, 196),
        value_colour, CPoint(176, 196), CPoint(), automation.access, automation.menu, note_address,
        automation.colours[0], automation.colours[1], automation.colours[2], true, false, true));

    const auto& table = args.step_colours;
    display = add_control(new step_mod_display(CRect(6, 34, 328, 135), this, args.background,
                                               CPoint(6 + args.background_offset.x, 34 + args.background_offset.y),
                                               CPoint(6 + args.background_offset.x, 208 + args.background_offset.y),
                                               0, message_base, table[3], table[6], table[4], table[5], steps,
                                               args.line_colour, args.line_shadow_colour));

    bipolar = add_control(new VST::Controls::CVSTOnOffButton(CRect(5, 17, 42, 31), this, tag_bipolar, shared_bitmap,
                                                              nullptr, 0, CPoint(122, 1), 14, true));
    step_count = add_control(make_display(step_mod_view_spec(tag_step_count, CRect(78, 18, 129, 30),
                                                             step_mod_count_parameter, 124, 127, 1, 127, 1,
                                                             &VST::Controls::format_integer)));
    step_count->setDefaultValue(step_count_default);
    step_value = add_control(make_step_readout(*this, args.background, CRect(110, 139, 157, 151), tag_step_value, 100,
                                               1000, &VST::Controls::format_percent, 0, name_font, name_font_size,
                                               value_colour, display_colour));
    smoothing = add_control(make_display(step_mod_view_spec(tag_smoothing, CRect(242, 18, 328, 30),
                                                            step_mod_smoothing_parameter, 278, 997, 3, 997, 1,
                                                            &VST::Controls::format_time)));
    smoothing->setDefaultValue(0.0f);
    step_number = add_control(make_step_readout(*this, args.background, CRect(78, 139, 109, 151), tag_step_number, 1,
                                                1, &VST::Controls::format_number_sign, 1, name_font, name_font_size,
                                                value_colour, display_colour));
    swing = add_control(make_display(step_mod_view_spec(tag_swing, CRect(250, 139, 328, 151), step_mod_swing_parameter,
                                                        447, 100, 0, 1000, 10,
                                                        &VST::Controls::format_percent_one_decimal)));
    swing->setDefaultValue(0.0f);
    song_position = add_control(new VST::Controls::CVSTOnOffButton(
        CRect(5, 138, 63, 152), this, tag_song_position, shared_bitmap, nullptr, 0, CPoint(1, 191), 14, true));
    song_position->setDefaultValue(0.0f);

    step_value->setValue(readout_empty);
    step_number->setValue(readout_empty);
    delay->step_callback = &large_value_step;
    enable_controls();
    update_controls();
}

void step_seq_module_edit_view::update_controls() {
    update_header();
    speed->setValue(unit(double(steps.get_rate()) * 0.005));
    delay->setValue(unit(steps.get_delay().get_normalized()));
    module_switch->setValue(step_mod_view_bit(module->has_flag(module_restart_per_note)));
    sync->setValue(step_mod_view_bit(steps.has_step_flag(step_tempo_sync)));
    bipolar->setValue(step_mod_view_bit(steps.has_step_flag(step_bipolar)));
    step_count->setValue(unit((double(steps.get_step_count()) - 1.0) / 127.0));
    smoothing->setValue(unit(steps.get_smoothing().get_normalized()));
    swing->setValue(unit(double(steps.get_swing()) * 0.01));
    song_position->setValue(step_mod_view_bit(steps.has_step_flag(step_align_to_song)));
    // The value readout spans -100..100 % while bipolar.
    const bool bi = steps.has_step_flag(step_bipolar);
    const double scale = bi ? 200.0 : 100.0;
    const double offset = bi ? -100.0 : 0.0;
    if (step_value->display_scale != scale || step_value->display_offset != offset) {
        step_value->display_scale = scale;
        step_value->display_offset = offset;
        step_value->value_scale = bi ? 2000.0 : 1000.0;
        step_value->setDirty(true);
    }
    // The display reads the steps as they are; a change made elsewhere shows at the next pass.
    display->setDirty(true);
}

void step_seq_module_edit_view::enable_controls() {
    const bool open = is_open();
    const bool synced = steps.has_step_flag(step_tempo_sync);
    // The rate and the note value share one place: one of them shows.
    speed->setVisible(open && !synced);
    sync_note->setVisible(open && synced);
    song_position->setVisible(open && synced);
    for (platform::gui::CView* v : {static_cast<platform::gui::CView*>(delay), static_cast<platform::gui::CView*>(bipolar),
                                    static_cast<platform::gui::CView*>(step_count),
                                    static_cast<platform::gui::CView*>(step_value),
                                    static_cast<platform::gui::CView*>(smoothing),
                                    static_cast<platform::gui::CView*>(step_number),
                                    static_cast<platform::gui::CView*>(swing), static_cast<platform::gui::CView*>(display)})
        v->setVisible(open);
}

void step_seq_module_edit_view::control_changed(platform::gui::CControl* control) {
    const float v = control->getValue();
    const float bit = step_mod_view_bit(is_on(v));
    switch (control->getTag()) {
    case tag_speed: module->set_parameter(step_mod_speed_parameter, v); return;
    case tag_delay: module->set_parameter(step_mod_delay_parameter, v); return;
    case tag_switch: module->set_parameter(step_mod_switch_parameter, bit); return;
    case tag_bipolar:
        module->set_parameter(step_mod_bipolar_parameter, bit);
        update_controls();
        return;
    case tag_step_count:
        module->set_parameter(step_mod_count_parameter, v);
        update_controls();
        return;
    case tag_sync:
        module->set_parameter(step_mod_sync_parameter, bit);
        enable_controls();
        update_controls();
        return;
    case tag_smoothing: module->set_parameter(step_mod_smoothing_parameter, v); return;
    case tag_swing: module->set_parameter(step_mod_swing_parameter, v); return;
    case tag_song_position: module->set_parameter(step_mod_song_parameter, bit); return;
    default:
        // The menus write the module themselves; the readouts only show.
        return;
    }
}

int32_t step_seq_module_edit_view::message(int32_t id, void* data) {
    if (step_readout_message(id - message_base, data, *step_value, *step_number)) return 0;
    return module_edit_view::message(id, data);
}

bool step_readout_message(int32_t offset, void* data, VST::Controls::CVSTParamDisplayDeluxe& value,
                          VST::Controls::CVSTParamDisplayDeluxe& number) {
    VST::Controls::CVSTParamDisplayDeluxe* readout = nullptr;
    float shown = step_seq_module_edit_view::readout_empty;
    switch (offset) {
    case step_message_value:
    case step_message_step:
        readout = offset == step_message_value ? &value : &number;
        if (data) shown = float(*static_cast<const double*>(data));
        break;
    case step_message_value_done: readout = &value; break;
    case step_message_step_done: readout = &number; break;
    default: return false;
    }
    readout->setValue(shown);
    readout->setDirty(true);
    return true;
}

} // namespace VST::quendel
