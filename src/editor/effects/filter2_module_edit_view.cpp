#include "editor/effects/filter2_module_edit_view.h"

#include <cmath>

#include "base/memory/intrusive_ptr.h"
#include "controls/automated_menus.h"
#include "controls/automation_controls.h"
#include "controls/automation_option_menu.h"
#include "controls/control_style.h"
#include "controls/option_menu_control.h"
#include "controls/xy_pad.h"

namespace VST::quendel {

namespace {

constexpr float filter2_frequency_curve = -3.0f; // "slower 4x", as the pad's fourth root
// 200 Hz, where a reset puts the frequency.
constexpr double filter2_default_position = 1.0 / 199.0;

} // namespace

module_fx_edit_view* filter2_module_edit_view::create(const fx_view_args& args) {
    auto* filter = dynamic_cast<dsp::sampler::filter2_dsp_fx_module*>(args.module);
    return filter ? new filter2_module_edit_view(args, *filter) : nullptr;
}

filter2_module_edit_view::filter2_module_edit_view(const fx_view_args& args,
                                                   dsp::sampler::filter2_dsp_fx_module& filter)
    : module_fx_edit_view(args.base(open_height_pixels)), module(&filter) {
    const filter_view_looks looks = filter_looks_of(args);
    preset_menu = add_control(make_chain_preset_control(*this, args, "com.files.main/presets/filter", effect_type));

    memory::intrusive_ptr<biquad_filter_menu> types(
        new biquad_filter_menu(engine, args.preset_context, control_address(*this, 2), 0, type_menu_variant));
    type_menu = add_control(make_menu_control(*this, looks, CRect(6, 35, 60, 46), tag_type_menu, types.get(),
                                              control_address(*this, 2)));

    frequency_display = add_control(make_value_display(*this, looks,
                                                       {CRect(6, 69, 60, 80), tag_frequency_display, 0, 19900, 100,
                                                        19900, VST::Controls::format_hertz, filter2_frequency_curve}));
    resonance_display = add_control(make_value_display(
        *this, looks,
        {CRect(6, 103, 60, 114), tag_resonance_display, 1, 100, 0, 1000, VST::Controls::format_percent_one_decimal,
         std::nullopt}));

    // The pad draws the view's own look behind its handle; value 1 of its vertical axis is at
    // the top.
    pad = add_control(new VST::Controls::CVST2DControl(
        pad_rect, this, tag_pad, looks.background, nullptr, get_header_bitmap(), nullptr, 0, y_travel, 0, x_travel,
        false, true, VST::Controls::style::invert_y, 128, CPoint(pad_rect.left, pad_rect.top), handle_look,
        handle_size, handle_size));
    // The slave enters itself as the pad's first axis; the resonance display is the second.
    pad_x = add_control(new VST::Controls::CVSTSlaveControl(CRect(), this, tag_pad_x, pad));
    pad->link_control(resonance_display);

    show_controls();
    set_default_values();
    update_controls();
}

void filter2_module_edit_view::show_controls() {
    const bool open = is_open();
    VST::Controls::CVSTControl* const own[] = {type_menu, frequency_display, resonance_display, pad};
    for (VST::Controls::CVSTControl* c : own) c->setVisible(open);
}

void filter2_module_edit_view::set_default_values() {
    frequency_display->setDefaultValue(float(filter2_default_position));
    pad_x->setDefaultValue(float(knob_of_position(filter2_default_position, knob_root)));
    resonance_display->setDefaultValue(0.0f);
    pad->setDefaultValue(float(filter2_default_position));
}

double filter2_module_edit_view::position() const {
    return frequency_position(double(module->get_frequency()), min_hz, max_hz);
}

void filter2_module_edit_view::update_controls() {
    bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
    const double p = position();
    frequency_display->setValue(unit(p));
    pad_x->setValue(unit(knob_of_position(double(float(p)), knob_root)));
    resonance_display->setValue(unit(double(module->get_resonance()) * 0.01));
    pad->setDirty(true);
}

void filter2_module_edit_view::control_changed(platform::gui::CControl* control) {
    const double v = double(control->getValue());
    switch (control->getTag()) {
    case tag_frequency_display:
        module->set_frequency_normalized(float(v));
        send_parameter_change(0, unit(position()));
        pad_x->setValue(unit(knob_of_position(double(float(position())), knob_root)));
        break;
    case tag_pad_x:
        module->set_frequency_normalized(float(position_of_knob(v, knob_root)));
        send_parameter_change(0, unit(position()));
        frequency_display->setValue(unit(position()));
        break;
    case tag_resonance_display:
        module->set_resonance_normalized(float(v));
        send_parameter_change(1, unit(double(module->get_resonance()) * 0.01));
        break;
    default:
        // The type menu writes its parameter itself; the pad reports through its partners.
        return;
    }
    control->setDirty(true);
    pad->setDirty(true);
}

} // namespace VST::quendel
