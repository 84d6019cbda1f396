#include "editor/modulation/step_seq_pro_module_edit_view.h"

#include <cmath>

#include "base/memory/intrusive_ptr.h"
#include "controls/automated_menus.h"
#include "controls/automation_controls.h"
#include "controls/automation_option_menu.h"
#include "controls/buttons.h"
#include "controls/clip_scope.h"
#include "controls/option_menu_control.h"
#include "controls/param_display_deluxe.h"
#include "controls/value_formatters.h"
#include "editor/midi/arranger_chord_menu.h"
#include "editor/midi/arranger_menus.h"

namespace VST::quendel {

namespace {

using pro_module = dsp::sampler::step_sequenzer_pro_midi_module;

constexpr uint32_t pro_view_menu_style = 0x100000;
constexpr uint32_t pro_view_automated_menu_style = 0x110000;
constexpr CColor pro_view_black{0, 0, 0, 255};
constexpr const char* pro_view_bank_folder = "com.files.main/presets/Step Sequenzer Pro Bank";

struct pro_view_switch {
    int32_t tag;
    int32_t bit;
};
constexpr pro_view_switch pro_view_switches[] = {
    {step_seq_pro_module_edit_view::tag_midi_out, pro_module::option_midi_out},
    {step_seq_pro_module_edit_view::tag_continue, pro_module::option_continue},
    {step_seq_pro_module_edit_view::tag_latch, pro_module::option_latch},
    {step_seq_pro_module_edit_view::tag_key_velocity, pro_module::option_key_velocity},
};

module_display_spec pro_view_spec(int32_t tag, const CRect& rect, int32_t parameter, double range, double minimum,
                                  double steps, double drag, VST::Controls::string_convert format,
                                  const display_looks& looks) {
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
    s.text_offset = CPoint(-4, 0);
    return s;
}

} // namespace

module_edit_view* step_seq_pro_module_edit_view::create(const module_view_args& args) {
    auto* m = dynamic_cast<pro_module*>(args.module);
    return m ? new step_seq_pro_module_edit_view(args, *m) : nullptr;
}

step_seq_pro_module_edit_view::step_seq_pro_module_edit_view(const module_view_args& args, pro_module& m)
    : module_edit_view(args, open_height_pixels, false, bypass_parameter), sequencer(m) {
    add_preset_control(CRect(278, 1, 329, 15), tag_presets, "Step Sequenzer Pro");
    const auto plain_switch = [&](const CRect& rect, int32_t tag, const CPoint& look) {
        add_control(new VST::Controls::CVSTOnOffButton(rect, this, tag, shared_bitmap, nullptr, 0, look, 14, false));
    };
    const auto menu_control = [&](const CRect& rect, int32_t tag, platform::option_menu::menu* menu, const CPoint& look,
                                  const char* text) {
        const CPoint pressed(look.x, look.y + 14);
        add_control(new VST::Controls::vst_option_menu(
            rect, this, tag, shared_bitmap, shared_bitmap, look, pro_view_menu_style, pro_view_black, pro_view_black,
            name_font, value_colour, CPoint(-3, -1), name_font_size, platform::gui::kRightText, menu, text, false, 1,
            look, pressed, value_colour, pressed, CPoint(), CRect()));
    };
    plain_switch(CRect(229, 1, 274, 15), tag_midi_out, CPoint(104, 761));
    plain_switch(CRect(169, 1, 225, 15), tag_continue, CPoint(227, 790));
    plain_switch(CRect(5, 17, 42, 31), tag_latch, CPoint(104, 701));
    plain_switch(CRect(5, 33, 61, 47), tag_key_velocity, CPoint(47, 761));

    // The menus are shared: each control takes its own reference, the holders here let go.
    memory::intrusive_ptr<chord_type_option_menu> chords(new chord_type_option_menu(menu_owner, &sequencer, this));
    chord_menu = chords.get();
    menu_control(CRect(253, 33, 329, 47), tag_chord, chords.get(), CPoint(438, 899), "please select...");
    memory::intrusive_ptr<arranger_bank_option_menu> banks;
    if (engine) banks = new arranger_bank_option_menu(menu_owner, pro_view_bank_folder, &sequencer, *engine, this);
    bank_menu = banks.get();
    menu_control(CRect(157, 33, 249, 47), tag_bank, banks.get(), CPoint(345, 899), "1");
    memory::intrusive_ptr<arranger_keyswitch_menu> keys(new arranger_keyswitch_menu(menu_owner, &sequencer, engine, 0));
    keyswitch_menu = keys.get();
    menu_control(CRect(65, 33, 153, 47), tag_keyswitch, keys.get(), CPoint(256, 899), "1");

    auto* swing = add_control(make_display(pro_view_spec(tag_swing, CRect(250, 212, 328, 224), 0, 100, 0, 1000, 10,
                                                         &VST::Controls::format_percent_one_decimal,
                                                         {CPoint(447, 184), CPoint(447, 196), CPoint(447, 208)})));
    memory::intrusive_ptr<midi_speed_menu_ex> speeds(
        new midi_speed_menu_ex(automation.access, menu_owner, address_of(17), 2, true));
    add_control(new automation_vst_option_menu(
        CRect(97, 17, 188, 31), this, tag_speed, shared_bitmap, shared_bitmap, CPoint(142, 701),
        pro_view_automated_menu_style, pro_view_black, pro_view_black, name_font, value_colour, CPoint(-3, -1),
        name_font_size, platform::gui::kRightText, speeds.get(), "off", false, 1, CPoint(142, 701), CPoint(142, 715),
        value_colour, CPoint(142, 715), CPoint(), automation.access, automation.menu, address_of(17),
        automation.colours[0], automation.colours[1], automation.colours[2], true, false, true));
    // The counts have no parameter of their own: the numbers 1 and 2 would move the note length
    // and the timing randomisation.
    auto* steps = add_control(make_plain_display(pro_view_spec(tag_step_count, CRect(193, 18, 244, 30), -1, 63, 1, 63, 1,
                                                               &VST::Controls::format_integer,
                                                               {CPoint(124, 184), CPoint(124, 196), CPoint(124, 208)})));
    auto* groups = add_control(make_plain_display(pro_view_spec(tag_group_size, CRect(52, 17, 93, 31), -1, 15, 1, 15, 1,
                                                                &VST::Controls::format_integer,
                                                                {CPoint(345, 730), CPoint(345, 744), CPoint(124, 208)})));
    swing->setDefaultValue(0.0f);
    steps->setDefaultValue(15.0f / 63.0f);
    groups->setDefaultValue(0.2f);
    enable_controls();
    update_controls();
}

void step_seq_pro_module_edit_view::refresh_values() {
    update_header();
    for (const pro_view_switch& s : pro_view_switches)
        control_of(s.tag)->setValue(sequencer.has_option(s.bit) ? 1.0f : 0.0f);
    control_of(tag_swing)->setValue(unit(double(sequencer.get_settings().swing.get()) * 0.01));
    control_of(tag_step_count)->setValue(unit((double(sequencer.get_step_count()) - 1.0) / 63.0));
    control_of(tag_group_size)->setValue(unit((double(sequencer.get_group_size()) - 1.0) / 15.0));
}

void step_seq_pro_module_edit_view::update_controls() {
    refresh_values();
    chord_menu->rebuild();
}

void step_seq_pro_module_edit_view::update(CDrawContext* context) {
    platform::gui::CViewContainer::update(context);
    refresh_values();
}

void step_seq_pro_module_edit_view::enable_controls() {
    const bool open = is_open();
    // The input quantisation "previous bar" (start mode 8) takes the place of continuing.
    control_of(tag_continue)->setVisible(sequencer.get_start_mode() != quantize_hiding_continue);
    for (int32_t tag : {int32_t(tag_latch), int32_t(tag_key_velocity), int32_t(tag_chord), int32_t(tag_swing),
                        int32_t(tag_speed), int32_t(tag_bank), int32_t(tag_step_count), int32_t(tag_group_size)})
        control_of(tag)->setVisible(open);
    // Open or not: a folded view is too low to show it anyway.
    control_of(tag_keyswitch)->setVisible(sequencer.get_banks().size() > 1);
}

void step_seq_pro_module_edit_view::control_changed(platform::gui::CControl* control) {
    const float v = control->getValue();
    const int32_t tag = control->getTag();
    for (const pro_view_switch& s : pro_view_switches)
        if (s.tag == tag) {
            sequencer.set_option(s.bit, is_on(v));
            return;
        }
    switch (tag) {
    case tag_swing:
        sequencer.get_settings().swing.set(float(std::trunc(double(unit(v)) * 1000.0 + 0.5) * 0.1));
        update_controls();
        return;
    case tag_step_count:
        sequencer.set_step_count(int32_t(std::trunc(double(unit(v)) * 63.0 + 0.5)) + 1);
        update_controls();
        return;
    case tag_group_size:
        sequencer.set_group_size(int32_t(std::trunc(double(unit(v)) * 15.0 + 0.5)) + 1);
        update_controls();
        return;
    default:
        // The menus act through their menus.
        return;
    }
}

int32_t step_seq_pro_module_edit_view::message(int32_t id, void*) {
    if (id != message_module_preset_loaded) return 0;
    update_controls();
    setDirty(true);
    if (editor_listener) editor_listener->message(message_module_view_changed, nullptr);
    return 0;
}

void step_seq_pro_module_edit_view::drawBackgroundRect(CDrawContext* context, const CRect& rect) {
    const CCoord look = is_open() ? 0 : open_height_pixels;
    const CPoint& origin = getBackgroundOffset();
    if (CBitmap* ground = getBackground())
        ground->drawTransparent(context, rect,
                                CPoint(origin.x + rect.left - size_.left, origin.y + look + rect.top - size_.top));
    VST::Controls::clip_scope clip(context, rect);
    context->setFont(name_font, name_font_size, 0);
    context->setFontColor(name_colour);
    CRect name = name_rect;
    name.offset(size_.left, size_.top);
    context->drawString(module->get_display_name(), name, false, platform::gui::kLeftText);
}

void step_seq_pro_module_edit_view::onDragEnter(CDrawContext*, platform::gui::CDragContainer*, const CPoint&) {}
void step_seq_pro_module_edit_view::onDragMove(CDrawContext*, platform::gui::CDragContainer*, const CPoint&) {}
void step_seq_pro_module_edit_view::onDragLeave(CDrawContext*, platform::gui::CDragContainer*, const CPoint&) {}
bool step_seq_pro_module_edit_view::onDrop(CDrawContext*, platform::gui::CDragContainer*, const CPoint&) {
    return false;
}

} // namespace VST::quendel
