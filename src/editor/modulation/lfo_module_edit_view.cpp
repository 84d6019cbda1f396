#include "editor/modulation/lfo_module_edit_view.h"

#include "base/memory/intrusive_ptr.h"
#include "controls/automated_menus.h"
#include "controls/automation_controls.h"
#include "controls/automation_option_menu.h"
#include "controls/buttons.h"
#include "controls/option_menu_control.h"
#include "controls/value_formatters.h"
#include "controls/value_steps.h"
#include "editor/modulation/module_menus.h"

namespace VST::quendel {

namespace {

using dsp::sampler::module_restart_per_note;

constexpr uint32_t lfo_view_menu_style = 0x100000;
constexpr uint32_t lfo_view_note_style = 0x110000;
constexpr CColor lfo_view_black{0, 0, 0, 255};
constexpr int32_t lfo_view_square = 3;

module_display_spec lfo_view_spec(int32_t tag, const CRect& rect, int32_t parameter, CCoord look_x) {
    module_display_spec s;
    s.rect = rect;
    s.tag = tag;
    s.parameter = parameter;
    s.looks = {CPoint(look_x, 38), CPoint(look_x, 52), CPoint(look_x, 66)};
    return s;
}

} // namespace

module_edit_view* lfo_module_edit_view::create(const module_view_args& args) {
    auto* lfo = dynamic_cast<dsp::sampler::lfo_dsp_module*>(args.module);
    return lfo ? new lfo_module_edit_view(args, *lfo) : nullptr;
}

lfo_module_edit_view::lfo_module_edit_view(const module_view_args& args, dsp::sampler::lfo_dsp_module& m)
    : module_edit_view(args, open_height_pixels, true, bypass_parameter), lfo(m) {
    add_preset_control(CRect(246, 1, 297, 15), tag_presets, "lfo");

    // Both menus are shared: the control takes its own reference, the holder here lets go.
    memory::intrusive_ptr<lfo_type_option_menu> waves(new lfo_type_option_menu(menu_owner, &lfo, this));
    wave_menu = add_control(new VST::Controls::vst_option_menu(
        CRect(159, 1, 209, 15), this, tag_wave, shared_bitmap, shared_bitmap, CPoint(1, 33), lfo_view_menu_style,
        lfo_view_black, lfo_view_black, name_font, value_colour, CPoint(-3, -1), name_font_size,
        platform::gui::kRightText, waves.get(), "sine", false, 1, CPoint(1, 33), CPoint(1, 47), value_colour,
        CPoint(1, 47), CPoint(), CRect()));

    module_display_spec f = lfo_view_spec(tag_frequency, CRect(139, 22, 242, 36), 4, 182);
    f.range = 200;
    f.steps = 20000;
    f.drag_step = 100;
    f.format = &VST::Controls::format_hertz_two_decimals;
    frequency = add_control(make_display(f));
    frequency->setDefaultValue(frequency_default);

    module_display_spec w = lfo_view_spec(tag_pulse_width, CRect(65, 22, 135, 36), 2, 286);
    w.range = 90;
    w.minimum = 5;
    w.steps = 900;
    w.format = &VST::Controls::format_percent_one_decimal;
    pulse_width = add_control(make_display(w));

    module_display_spec t = lfo_view_spec(tag_time, CRect(246, 22, 329, 36), 1, 357);
    t.range = 99000;
    t.steps = 9900000;
    t.drag_step = 100;
    t.format = &VST::Controls::format_time;
    time = add_control(make_display(t));
    time->step_callback = &large_value_step;
    time->setDefaultValue(0.0f);

    retrigger = add_control(new VST::Controls::CVSTOnOffButton(CRect(301, 1, 329, 15), this, tag_retrigger,
                                                                shared_bitmap, nullptr, 0, CPoint(93, 1), 14, true));
    retrigger->setDefaultValue(1.0f);
    sync = add_control(new VST::Controls::CVSTOnOffButton(CRect(213, 1, 242, 15), this, tag_sync, shared_bitmap,
                                                           nullptr, 0, CPoint(11, 1), 14, true));

    const automation_item note_address = address_of(7);
    memory::intrusive_ptr<time_sync_menu> notes(
        new time_sync_menu(automation.access, menu_owner, note_address, note_value_default, false));
    note_value = add_control(new automation_vst_option_menu(
        CRect(139, 22, 242, 36), this, tag_note_value, shared_bitmap, shared_bitmap, CPoint(182, 38),
        lfo_view_note_style, lfo_view_black, lfo_view_black, name_font, value_colour, CPoint(-3, -1), name_font_size,
        platform::gui::kRightText, notes.get(), "1", false, 1, CPoint(182, 38), CPoint(182, 52), value_colour,
        CPoint(182, 52), CPoint(), automation.access, automation.menu, note_address, automation.colours[0],
        automation.colours[1], automation.colours[2], true, false, true));

    enable_controls();
    update_controls();
}

void lfo_module_edit_view::update_controls() {
    update_header();
    frequency->setValue(unit(double(lfo.get_frequency()) * 0.005));
    pulse_width->setValue(unit((double(lfo.get_width()) - 5.0) / 90.0));
    time->setValue(unit(lfo.get_delay().get_normalized()));
    retrigger->setValue(module->has_flag(module_restart_per_note) ? 1.0f : 0.0f);
    sync->setValue(lfo.is_tempo_synced() ? 1.0f : 0.0f);
}

void lfo_module_edit_view::enable_controls() {
    const bool open = is_open();
    const bool synced = lfo.is_tempo_synced();
    // The frequency and the note value share one place: one of them shows.
    frequency->setVisible(open && !synced);
    note_value->setVisible(open && synced);
    pulse_width->setVisible(open && lfo.get_waveform() == lfo_view_square);
    time->setVisible(open);
}

void lfo_module_edit_view::control_changed(platform::gui::CControl* control) {
    const float v = control->getValue();
    switch (control->getTag()) {
    case tag_wave: enable_controls(); return;
    case tag_frequency: lfo.set_frequency_normalized(v); return;
    case tag_pulse_width: lfo.set_width_normalized(v); return;
    case tag_time: lfo.set_delay_normalized(v); return;
    case tag_retrigger: module->set_flag(module_restart_per_note, is_on(v)); return;
    case tag_sync:
        lfo.set_tempo_synced(is_on(v));
        enable_controls();
        return;
    default:
        // The note-value menu writes its parameter itself.
        return;
    }
}

} // namespace VST::quendel
