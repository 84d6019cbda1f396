#include "editor/effects/filter_module_edit_view.h"

#include <cmath>

#include "base/chunks/chunk.h"
#include "base/memory/intrusive_ptr.h"
#include "controls/automated_menus.h"
#include "controls/automation_controls.h"
#include "controls/automation_option_menu.h"
#include "controls/option_menu_control.h"
#include "editor/menus/standard_presets_menu.h"

namespace VST::quendel {

namespace {

constexpr float frequency_automation_curve = -3.0f; // "slower 4x", as the knob's fourth root
// 200 Hz, where a new x filter starts.
constexpr double default_frequency_position = 1.0 / 199.0;

} // namespace

module_fx_edit_view* filter_module_edit_view::create(const fx_view_args& args) {
    auto* filter = dynamic_cast<dsp::sampler::filter_dsp_fx_module*>(args.module);
    return filter ? new filter_module_edit_view(args, *filter) : nullptr;
}

filter_module_edit_view::filter_module_edit_view(const fx_view_args& args, dsp::sampler::filter_dsp_fx_module& filter)
    : module_fx_edit_view(args.base(open_height_pixels)), module(&filter) {
    const filter_view_looks looks = filter_looks_of(args);

    memory::intrusive_ptr<standard_presets_menu_ex> presets;
    if (args.sampler && args.chain)
        presets = new standard_presets_menu_ex(*args.sampler, *args.chain, filter.get_id(), this,
                                               "com.files.main/presets/x filter", args.preset_context, "", 1, "qwp",
                                               chunks::make_tag("dfxm"), 0x1003D);
    preset_menu = add_control(make_preset_control(*this, presets.get()));

    memory::intrusive_ptr<x_filter_slope_menu_ex> slopes(
        new x_filter_slope_menu_ex(engine, args.preset_context, control_address(*this, 3), 0));
    slope_menu = add_control(make_menu_control(*this, looks, CRect(162, 35, 216, 46), tag_slope_menu, slopes.get(),
                                               control_address(*this, 3)));

    using VST::Controls::format_hertz;
    using VST::Controls::format_percent_one_decimal;
    frequency_display = add_control(make_value_display(*this, looks,
                                                       {CRect(18, 35, 72, 46), tag_frequency_display, 0, 19900, 100,
                                                        19900, format_hertz, frequency_automation_curve}));
    resonance_display = add_control(make_value_display(*this, looks,
                                                       {CRect(90, 35, 144, 46), tag_resonance_display, 1, 100, 0,
                                                        1000, format_percent_one_decimal, std::nullopt}));
    character_display = add_control(make_value_display(*this, looks,
                                                       {CRect(234, 35, 288, 46), tag_character_display, 2, 100, 0,
                                                        1000, format_percent_one_decimal, std::nullopt}));

    frequency_knob = add_control(
        make_knob(*this, looks, {CPoint(25, 51), tag_frequency_knob, 0, 19900, frequency_automation_curve}));
    resonance_knob = add_control(make_knob(*this, looks, {CPoint(97, 51), tag_resonance_knob, 1, 1000, std::nullopt}));
    character_knob = add_control(make_knob(*this, looks, {CPoint(241, 51), tag_character_knob, 2, 1000, std::nullopt}));

    show_controls();
    set_default_values();
    update_controls();
}

void filter_module_edit_view::show_controls() {
    const bool open = is_open();
    VST::Controls::CVSTControl* const own[] = {slope_menu,     frequency_display, resonance_display, character_display,
                                               frequency_knob, resonance_knob,    character_knob};
    for (VST::Controls::CVSTControl* c : own)
        c->setVisible(open);
}

void filter_module_edit_view::set_default_values() {
    frequency_display->setDefaultValue(float(default_frequency_position));
    frequency_knob->setDefaultValue(float(knob_of_position(default_frequency_position, knob_root)));
    resonance_display->setDefaultValue(0.0f);
    resonance_knob->setDefaultValue(0.0f);
    character_display->setDefaultValue(0.0f);
    character_knob->setDefaultValue(0.0f);
}

void filter_module_edit_view::update_controls() {
    bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
    const double position = frequency_position(double(module->get_frequency()), min_hz, max_hz);
    frequency_display->setValue(unit(position));
    frequency_knob->setValue(unit(knob_of_position(double(float(position)), knob_root)));
    const float resonance = unit(double(module->get_resonance()) * 0.01);
    resonance_display->setValue(resonance);
    resonance_knob->setValue(resonance);
    const float character = unit(double(module->get_character()) * 0.01);
    character_display->setValue(character);
    character_knob->setValue(character);
}

void filter_module_edit_view::control_changed(platform::gui::CControl* control) {
    const float v = control->getValue();
    switch (control->getTag()) {
    case tag_frequency_display:
    case tag_frequency_knob: {
        const float x = control->getTag() == tag_frequency_knob ? float(position_of_knob(double(v), knob_root)) : v;
        module->set_frequency_normalized(x);
        update_controls();
        send_parameter_change(0, unit((double(module->get_frequency()) - min_hz) / (max_hz - min_hz)));
        return;
    }
    case tag_resonance_display:
    case tag_resonance_knob:
        module->set_resonance_normalized(v);
        update_controls();
        send_parameter_change(1, unit(double(module->get_resonance()) * 0.01));
        return;
    case tag_character_display:
    case tag_character_knob:
        module->set_character_normalized(v);
        update_controls();
        send_parameter_change(2, unit(double(module->get_character()) * 0.01));
        return;
    default:
        // The slope menu writes its parameter itself.
        return;
    }
}

} // namespace VST::quendel
