#include "editor/modulation/step_seq2_module_edit_view.h"

#include "base/memory/intrusive_ptr.h"
#include "controls/automated_menus.h"
#include "controls/automation_controls.h"
#include "controls/automation_option_menu.h"
#include "controls/buttons.h"
#include "controls/option_menu_control.h"
#include "controls/param_display_deluxe.h"
#include "controls/value_formatters.h"
#include "editor/midi/midi_menus.h"
#include "editor/modulation/module_menus.h"
#include "editor/modulation/step_displays.h"
#include "editor/modulation/step_seq_module_edit_view.h"

namespace VST::quendel {

namespace {

using sequencer_module = dsp::sampler::step_sequenzer_midi_module;

constexpr uint32_t step_seq_view_note_style = 0x110000;
constexpr CColor step_seq_view_black{0, 0, 0, 255};

// The switches: tag, the sequencer flag, the place, the look, the style.
struct step_seq_view_switch {
    int32_t tag;
    int32_t flag;
    CRect rect;
    CPoint look;
    uint32_t style;
};
constexpr step_seq_view_switch step_seq_view_switches[] = {
    {step_seq2_module_edit_view::tag_live, sequencer_module::live, CRect(5, 17, 42, 31), CPoint(104, 701), 0},
    {step_seq2_module_edit_view::tag_start_on_beat, sequencer_module::start_on_beat, CRect(5, 101, 63, 115),
     CPoint(326, 701), 0},
    {step_seq2_module_edit_view::tag_midi_out, sequencer_module::midi_out, CRect(175, 1, 220, 15), CPoint(256, 730), 0},
    {step_seq2_module_edit_view::tag_single_notes, sequencer_module::one_step_notes, CRect(133, 1, 171, 15),
     CPoint(302, 730), 64},
};

int32_t step_seq_view_flag_of(int32_t tag) {
    for (const step_seq_view_switch& s : step_seq_view_switches)
        if (s.tag == tag) return s.flag;
    return 0;
}

} // namespace

module_edit_view* step_seq2_module_edit_view::create(const module_view_args& args) {
    auto* m = dynamic_cast<sequencer_module*>(args.module);
    return m ? new step_seq2_module_edit_view(args, *m) : nullptr;
}

step_seq2_module_edit_view::step_seq2_module_edit_view(const module_view_args& args, sequencer_module& m)
    : module_edit_view(args, open_height_pixels, false, bypass_parameter), sequencer(m) {
    add_preset_control(CRect(278, 1, 329, 15), tag_presets, "Step Sequencer", CPoint(52, 701), CPoint(52, 715));

    // The menus are shared: the control takes its own reference, the holder here lets go.
    memory::intrusive_ptr<step_seq_loop_menu> loops(new step_seq_loop_menu(menu_owner));
    loops->module = &sequencer;
    loop_menu = add_loop_menu(tag_loop, loops.get());

    const auto note_menu = [&](const CRect& rect, int32_t tag, int32_t parameter, int32_t default_position,
                               bool with_off, const CPoint& look, const CPoint& pressed, const char* text) {
        const automation_item address = address_of(parameter);
        memory::intrusive_ptr<time_sync_menu> notes(
            new time_sync_menu(automation.access, menu_owner, address, default_position, with_off));
        return add_control(new automation_vst_option_menu(
            rect, this, tag, shared_bitmap, shared_bitmap, look, step_seq_view_note_style, step_seq_view_black,
            step_seq_view_black, name_font, value_colour, CPoint(-3, -1), name_font_size, platform::gui::kRightText,
            notes.get(), text, false, 1, look, pressed, value_colour, pressed, CPoint(), automation.access,
            automation.menu, address, automation.colours[0], automation.colours[1], automation.colours[2], true, false,
            true));
    };
    sync_value = note_menu(CRect(162, 101, 245, 115), tag_sync_value, 8, sync_value_default, true, CPoint(387, 730),
                           CPoint(387, 744), "off");
    const auto add_switch = [&](const step_seq_view_switch& s) {
        return add_control(new VST::Controls::CVSTOnOffButton(s.rect, this, s.tag, shared_bitmap, nullptr, s.style,
                                                               s.look, 14, true));
    };
    live = add_switch(step_seq_view_switches[0]);
    step_note = note_menu(CRect(249, 17, 329, 31), tag_step_note, 9, step_note_default, false, CPoint(234, 701),
                          CPoint(234, 716), "1");

    const auto& table = args.step_colours;
    display = add_control(new step_seq_display(CRect(6, 34, 328, 98), this, args.background,
                                               CPoint(6 + args.background_offset.x, 34 + args.background_offset.y),
                                               0, message_base, table[0], table[1], table[2], sequencer,
                                               args.line_colour, args.line_shadow_colour));

    const auto spec = [](int32_t tag, const CRect& rect, int32_t parameter, double range, double minimum, double steps,
                         double drag, VST::Controls::string_convert format, const display_looks& looks) {
        module_display_spec s;
        s.rect = rect;
        s.tag = tag;
        s.parameter = parameter;
        s.range = range;
        s.minimum = minimum;
        s.steps = steps;
        s.drag_step = drag;
        s.format = format;
        s.looks = looks;
        return s;
    };
    const display_looks value_looks{CPoint(124, 184), CPoint(124, 196), CPoint(124, 208)};
    step_count = add_control(make_display(spec(tag_step_count, CRect(193, 18, 244, 30), 1, 63, 1, 63, 1,
                                               &VST::Controls::format_integer, value_looks)));
    step_count->setDefaultValue(step_count_default);
    velocity = add_control(make_step_readout(*this, args.background, CRect(110, 102, 157, 114), tag_velocity, 100,
                                             1000, &VST::Controls::format_velocity, 0, name_font, name_font_size,
                                             value_colour, display_colour));
    step_number = add_control(make_step_readout(*this, args.background, CRect(78, 102, 109, 114), tag_step_number, 1,
                                                1, &VST::Controls::format_number_sign, 1, name_font, name_font_size,
                                                value_colour, display_colour));
    amount = add_control(make_display(spec(tag_amount, CRect(250, 102, 328, 114), 6, 100, 0, 1000, 10,
                                           &VST::Controls::format_percent_one_decimal,
                                           {CPoint(447, 184), CPoint(447, 196), CPoint(447, 208)})));
    start_on_beat = add_switch(step_seq_view_switches[1]);
    start_on_beat->setDefaultValue(0.0f);

    memory::intrusive_ptr<step_seq_midi_speed_menu> speeds(new step_seq_midi_speed_menu(menu_owner, &sequencer));
    speed_menu = add_control(new VST::Controls::vst_option_menu(
        CRect(97, 17, 188, 31), this, tag_speed, shared_bitmap, shared_bitmap, CPoint(142, 701),
        step_seq_view_note_style, step_seq_view_black, step_seq_view_black, name_font, value_colour, CPoint(-3, -1),
        name_font_size, platform::gui::kRightText, speeds.get(), "off", false, 1, CPoint(142, 701), CPoint(142, 715),
        value_colour, CPoint(142, 715), CPoint(), CRect()));

    grid = add_control(make_display(spec(tag_grid, CRect(52, 17, 93, 31), 2, 15, 1, 15, 1,
                                         &VST::Controls::format_integer,
                                         {CPoint(345, 730), CPoint(345, 744), CPoint(124, 208)})));
    grid->setDefaultValue(grid_default);
    midi_out = add_switch(step_seq_view_switches[2]);
    single_notes = add_switch(step_seq_view_switches[3]);

    velocity->setValue(step_seq_module_edit_view::readout_empty);
    step_number->setValue(step_seq_module_edit_view::readout_empty);
    enable_controls();
    update_controls();
}

void step_seq2_module_edit_view::update_controls() {
    update_header();
    const auto bit = [&](int32_t flag) { return sequencer.has_sequencer_flag(flag) ? 1.0f : 0.0f; };
    midi_out->setValue(bit(sequencer_module::midi_out));
    live->setValue(bit(sequencer_module::live));
    step_count->setValue(unit((double(sequencer.get_step_count()) - 1.0) / 63.0));
    amount->setValue(unit(double(sequencer.get_swing()) * 0.01));
    start_on_beat->setValue(bit(sequencer_module::start_on_beat));
    grid->setValue(unit((double(sequencer.get_group_size()) - 1.0) / 15.0));
    // The velocity readout shows 0..127 whatever it was built with.
    velocity->display_scale = 127.0;
    velocity->display_offset = 0.0;
    velocity->value_scale = 127.0;
    single_notes->setValue(bit(sequencer_module::one_step_notes));
    display->setDirty(true);
}

void step_seq2_module_edit_view::enable_controls() {
    const bool open = is_open();
    for (platform::gui::CView* v :
         {static_cast<platform::gui::CView*>(display), static_cast<platform::gui::CView*>(sync_value),
          static_cast<platform::gui::CView*>(step_count), static_cast<platform::gui::CView*>(velocity),
          static_cast<platform::gui::CView*>(live), static_cast<platform::gui::CView*>(step_note),
          static_cast<platform::gui::CView*>(step_number), static_cast<platform::gui::CView*>(amount),
          static_cast<platform::gui::CView*>(start_on_beat), static_cast<platform::gui::CView*>(speed_menu),
          static_cast<platform::gui::CView*>(grid)})
        v->setVisible(open);
}

void step_seq2_module_edit_view::control_changed(platform::gui::CControl* control) {
    const float v = control->getValue();
    const int32_t tag = control->getTag();
    switch (tag) {
    case tag_step_count:
        sequencer.set_step_count_normalized(v);
        update_controls();
        return;
    case tag_amount: sequencer.set_amount_normalized(v); return;
    case tag_grid:
        sequencer.set_grid_normalized(v);
        update_controls();
        return;
    case tag_live:
    case tag_start_on_beat:
    case tag_midi_out:
    case tag_single_notes:
        sequencer.set_sequencer_flag(step_seq_view_flag_of(tag), is_on(v));
        sequencer.set_changed(true);
        if (tag == tag_live) update_controls();
        return;
    default:
        // The menus write the module themselves; the readouts only show.
        return;
    }
}

int32_t step_seq2_module_edit_view::message(int32_t id, void* data) {
    if (step_readout_message(id - message_base, data, *velocity, *step_number)) return 0;
    return module_edit_view::message(id, data);
}

} // namespace VST::quendel
