#include "editor/effects/cut_filter_module_edit_view.h"

#include <cmath>

#include "base/memory/intrusive_ptr.h"
#include "controls/automated_menus.h"
#include "controls/automation_controls.h"
#include "controls/automation_option_menu.h"
#include "controls/option_menu_control.h"

namespace VST::quendel {

namespace {

constexpr float cut_frequency_curve = -2.0f; // "slower 3x", as the knob's cube root
// The slope menu offers one to four poles: 6 to 24 dB.
constexpr int32_t cut_slope_order_limit = 3;

} // namespace

module_fx_edit_view* low_cut_filter_module_edit_view::create(const fx_view_args& args) {
    auto* filter = dynamic_cast<dsp::sampler::low_cut_filter_dsp_fx_module*>(args.module);
    return filter ? new low_cut_filter_module_edit_view(args, *filter) : nullptr;
}

module_fx_edit_view* hi_cut_filter_module_edit_view::create(const fx_view_args& args) {
    auto* filter = dynamic_cast<dsp::sampler::hi_cut_filter_dsp_fx_module*>(args.module);
    return filter ? new hi_cut_filter_module_edit_view(args, *filter) : nullptr;
}

cut_filter_module_edit_view::cut_filter_module_edit_view(const fx_view_args& args,
                                                         dsp::sampler::cut_filter_dsp_fx_module& filter,
                                                         const cut_filter_twin& twin_values)
    : module_fx_edit_view(args.base(open_height_pixels)), module(&filter), twin(twin_values) {
    const filter_view_looks looks = filter_looks_of(args);
    preset_menu = add_control(make_chain_preset_control(*this, args, twin.preset_folder, twin.effect_type));

    frequency_display = add_control(make_value_display(
        *this, looks,
        {CRect(154, 40, 208, 51), tag_frequency_display, 0, 19990, 10, 19990, VST::Controls::format_hertz,
         cut_frequency_curve}));

    memory::intrusive_ptr<filter_slope_menu_ex> slopes(new filter_slope_menu_ex(
        engine, args.preset_context, control_address(*this, 1), 0, cut_slope_order_limit));
    slope_menu = add_control(make_menu_control(*this, looks, CRect(51, 40, 105, 51), tag_slope_menu, slopes.get(),
                                               control_address(*this, 1)));

    frequency_knob = add_control(
        make_knob(*this, looks, {CPoint(215, 19), tag_frequency_knob, 0, 19990, cut_frequency_curve}));

    show_controls();
    set_default_values();
    update_controls();
}

void cut_filter_module_edit_view::show_controls() {
    const bool open = is_open();
    VST::Controls::CVSTControl* const own[] = {frequency_display, slope_menu, frequency_knob};
    for (VST::Controls::CVSTControl* c : own) c->setVisible(open);
}

void cut_filter_module_edit_view::set_default_values() {
    frequency_display->setDefaultValue(twin.default_value);
    frequency_knob->setDefaultValue(twin.default_value);
}

void cut_filter_module_edit_view::update_controls() {
    bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
    const double position = frequency_position(double(module->get_frequency()), min_hz, max_hz);
    frequency_display->setValue(unit(position));
    frequency_knob->setValue(unit(knob_of_position(position, knob_root)));
}

void cut_filter_module_edit_view::control_changed(platform::gui::CControl* control) {
    const int32_t tag = control->getTag();
    if (tag != tag_frequency_display && tag != tag_frequency_knob) return; // the slope menu writes itself
    const double v = double(control->getValue());
    module->set_frequency_normalized(float(tag == tag_frequency_knob ? position_of_knob(v, knob_root) : v));
    update_controls();
    send_parameter_change(0, unit(frequency_position(double(module->get_frequency()), min_hz, max_hz)));
}

} // namespace VST::quendel
