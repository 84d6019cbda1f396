#include "editor/effects/multi_mode_filter_module_edit_view.h"

#include <cmath>

#include "base/memory/intrusive_ptr.h"
#include "controls/automated_menus.h"
#include "controls/automation_controls.h"
#include "controls/automation_option_menu.h"
#include "controls/option_menu_control.h"

namespace VST::quendel {

namespace {

constexpr float multi_mode_frequency_curve = -3.0f; // "slower 4x", as the knob's fourth root
constexpr float multi_mode_volume_curve = 2.0f;     // "faster 3x", as the knobs' cube
// The slope menu's looks of its own, 12 rows high, in the header sheet.
constexpr CPoint multi_mode_slope_look{348, 86};
constexpr CPoint multi_mode_slope_pressed_look{348, 98};

} // namespace

module_fx_edit_view* multi_mode_filter_module_edit_view::create(const fx_view_args& args) {
    auto* filter = dynamic_cast<dsp::sampler::multi_mode_filter_dsp_fx_module*>(args.module);
    return filter ? new multi_mode_filter_module_edit_view(args, *filter) : nullptr;
}

multi_mode_filter_module_edit_view::multi_mode_filter_module_edit_view(
    const fx_view_args& args, dsp::sampler::multi_mode_filter_dsp_fx_module& filter)
    : module_fx_edit_view(args.base(open_height_pixels)), module(&filter) {
    const filter_view_looks looks = filter_looks_of(args);
    using VST::Controls::format_decibel;
    using VST::Controls::format_hertz;
    using VST::Controls::format_percent_one_decimal;

    preset_menu = add_control(make_chain_preset_control(*this, args, "com.files.main/presets/Multi Mode Filter",
                                                        effect_type));
    frequency_display = add_control(make_value_display(*this, looks,
                                                       {CRect(6, 55, 60, 66), tag_frequency_display, 0, 19900, 100,
                                                        19900, format_hertz, multi_mode_frequency_curve}));

    memory::intrusive_ptr<x_filter_slope_menu_ex> slopes(
        new x_filter_slope_menu_ex(engine, args.preset_context, control_address(*this, 5), 0));
    slope_menu = add_control(make_menu_control(*this, looks, CRect(154, 22, 208, 34), tag_slope_menu, slopes.get(),
                                               control_address(*this, 5), multi_mode_slope_look,
                                               multi_mode_slope_pressed_look));

    resonance_display = add_control(make_value_display(
        *this, looks,
        {CRect(66, 55, 120, 66), tag_resonance_display, 1, 100, 0, 1000, format_percent_one_decimal, std::nullopt}));
    // Displays 54 pixels wide on a pitch of 60, each knob centred under its display.
    for (int32_t i = 0; i < 3; ++i) {
        const CCoord left = 126 + 60 * i;
        volume_displays[i] = add_control(make_value_display(*this, looks,
                                                            {CRect(left, 55, left + 54, 66), tag_lp_volume_display + i,
                                                             2 + i, 120, -120, 1200, format_decibel,
                                                             multi_mode_volume_curve}));
    }

    frequency_knob = add_control(
        make_knob(*this, looks, {CPoint(13, 71), tag_frequency_knob, 0, 19900, multi_mode_frequency_curve}));
    resonance_knob =
        add_control(make_knob(*this, looks, {CPoint(73, 71), tag_resonance_knob, 1, 1000, std::nullopt}));
    for (int32_t i = 0; i < 3; ++i)
        volume_knobs[i] = add_control(make_knob(
            *this, looks, {CPoint(133 + 60 * i, 71), tag_lp_volume_knob + i, 2 + i, 1200, multi_mode_volume_curve}));

    show_controls();
    set_default_values();
    update_controls();
}

void multi_mode_filter_module_edit_view::show_controls() {
    const bool open = is_open();
    VST::Controls::CVSTControl* const own[] = {frequency_display, slope_menu,        resonance_display,
                                               volume_displays[0], volume_displays[1], volume_displays[2],
                                               frequency_knob,    resonance_knob,    volume_knobs[0],
                                               volume_knobs[1],   volume_knobs[2]};
    for (VST::Controls::CVSTControl* c : own) c->setVisible(open);
}

void multi_mode_filter_module_edit_view::set_default_values() {
    for (VST::Controls::CVSTControl* c : controls)
        if (c->getTag() > tag_preset) c->setDefaultValue(0.0f);
    volume_displays[0]->setDefaultValue(1.0f);
    volume_knobs[0]->setDefaultValue(1.0f);
}

double multi_mode_filter_module_edit_view::volume_position(double db) {
    const double q = (db + 120.0) * 0.008333333333333333;
    if (!(q > 0.0)) return 0.0;
    return q > 1.0 ? 1.0 : q;
}

void multi_mode_filter_module_edit_view::update_controls() {
    bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
    const double position = frequency_position(double(module->get_frequency()), min_hz, max_hz);
    frequency_display->setValue(unit(position));
    const float resonance = unit(double(module->get_resonance()) * 0.01);
    resonance_display->setValue(resonance);
    double volumes[3];
    for (int32_t i = 0; i < 3; ++i) {
        volumes[i] = volume_position(double(module->get_volume(output(i)).get_db()));
        volume_displays[i]->setValue(unit(volumes[i]));
    }
    frequency_knob->setValue(unit(knob_of_position(position, knob_root)));
    resonance_knob->setValue(resonance);
    for (int32_t i = 0; i < 3; ++i) volume_knobs[i]->setValue(unit(std::pow(volumes[i], double(volume_knob_power))));
}

void multi_mode_filter_module_edit_view::set_volume(output which, double v, bool knob) {
    // A knob value k stands for the position k^(1/3).
    module->set_volume_normalized(which, float(knob ? std::pow(v, 0.3333333333333333) : v));
    update_controls();
    send_parameter_change(2 + int32_t(which), unit(volume_position(double(module->get_volume(which).get_db()))));
}

void multi_mode_filter_module_edit_view::control_changed(platform::gui::CControl* control) {
    const double v = double(control->getValue());
    switch (control->getTag()) {
    case tag_frequency_display:
    case tag_frequency_knob:
        module->set_frequency_normalized(
            float(control->getTag() == tag_frequency_knob ? position_of_knob(v, knob_root) : v));
        update_controls();
        send_parameter_change(0, unit(frequency_position(double(module->get_frequency()), min_hz, max_hz)));
        return;
    case tag_resonance_display:
    case tag_resonance_knob:
        module->set_resonance_normalized(float(v));
        update_controls();
        send_parameter_change(1, unit(double(module->get_resonance()) * 0.01));
        return;
    case tag_lp_volume_display: set_volume(output::low_pass, v, false); return;
    case tag_lp_volume_knob: set_volume(output::low_pass, v, true); return;
    case tag_bp_volume_display: set_volume(output::band_pass, v, false); return;
    case tag_bp_volume_knob: set_volume(output::band_pass, v, true); return;
    case tag_hp_volume_display: set_volume(output::high_pass, v, false); return;
    case tag_hp_volume_knob: set_volume(output::high_pass, v, true); return;
    default:
        // The slope menu writes its parameter itself.
        return;
    }
}

} // namespace VST::quendel
