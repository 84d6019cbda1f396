#include "editor/effects/filter_follower_module_edit_view.h"

#include <cmath>

#include "base/memory/intrusive_ptr.h"
#include "controls/automated_menus.h"
#include "controls/automation_controls.h"
#include "controls/automation_option_menu.h"
#include "controls/option_menu_control.h"

namespace VST::quendel {

namespace {

constexpr float follower_frequency_curve = -3.0f; // as the knob's fourth root
constexpr float follower_time_curve = -2.0f;      // as the time knobs' cube root
constexpr float follower_linear_curve = 0.0f;
constexpr double follower_per_db = 0.020833333333333332; // 1 / 48

double follower_percent(double value) { return value * 0.01; }

} // namespace

module_fx_edit_view* filter_follower_module_edit_view::create(const fx_view_args& args) {
    auto* follower = dynamic_cast<dsp::sampler::filter_follower_dsp_fx_module*>(args.module);
    return follower ? new filter_follower_module_edit_view(args, *follower) : nullptr;
}

filter_follower_module_edit_view::filter_follower_module_edit_view(
    const fx_view_args& args, dsp::sampler::filter_follower_dsp_fx_module& follower)
    : module_fx_edit_view(args.base(open_height_pixels)), module(&follower) {
    const filter_view_looks looks = filter_looks_of(args);
    using VST::Controls::format_decibel;
    using VST::Controls::format_hertz;
    using VST::Controls::format_percent_one_decimal;
    using VST::Controls::format_time;

    preset_menu = add_control(make_chain_preset_control(*this, args, "com.files.main/presets/filter follower",
                                                        effect_type));
    memory::intrusive_ptr<x_filter_slope_menu_ex> slopes(
        new x_filter_slope_menu_ex(engine, args.preset_context, control_address(*this, 7, follower_linear_curve), 0));
    slope_menu = add_control(make_menu_control(*this, looks, CRect(162, 35, 216, 46), tag_slope_menu, slopes.get(),
                                               control_address(*this, 7, follower_linear_curve)));

    // The filter row.
    frequency_display = add_control(make_value_display(*this, looks,
                                                       {CRect(18, 35, 72, 46), tag_frequency_display, 0, 19900, 100,
                                                        19900, format_hertz, follower_frequency_curve}));
    resonance_display = add_control(make_value_display(*this, looks,
                                                       {CRect(90, 35, 144, 46), tag_resonance_display, 1, 100, 0,
                                                        1000, format_percent_one_decimal, follower_linear_curve}));
    mode_display = add_control(make_value_display(*this, looks,
                                                  {CRect(234, 35, 288, 46), tag_mode_display, 2, 100, 0, 1000,
                                                   format_percent_one_decimal, follower_linear_curve}));
    frequency_knob = add_control(
        make_knob(*this, looks, {CPoint(25, 51), tag_frequency_knob, 0, 19900, follower_frequency_curve}));
    resonance_knob =
        add_control(make_knob(*this, looks, {CPoint(97, 51), tag_resonance_knob, 1, 1000, follower_linear_curve}));
    mode_knob = add_control(make_knob(*this, looks, {CPoint(241, 51), tag_mode_knob, 2, 1000, follower_linear_curve}));

    // The follower's row.
    intensity_display = add_control(make_value_display(*this, looks,
                                                       {CRect(18, 115, 72, 126), tag_intensity_display, 3, 100, 0,
                                                        1000, format_percent_one_decimal, follower_linear_curve}));
    attack_display = add_control(make_value_display(
        *this, looks,
        {CRect(90, 115, 144, 126), tag_attack_display, 4, 99, 1, 990, format_time, follower_time_curve}));
    release_display = add_control(make_value_display(
        *this, looks,
        {CRect(162, 115, 216, 126), tag_release_display, 5, 490, 10, 4900, format_time, follower_time_curve}));
    gain_display = add_control(make_value_display(
        *this, looks,
        {CRect(234, 115, 288, 126), tag_gain_display, 6, 48, -24, 480, format_decibel, follower_linear_curve}));
    intensity_knob = add_control(
        make_knob(*this, looks, {CPoint(25, 131), tag_intensity_knob, 3, 1000, follower_linear_curve}));
    attack_knob =
        add_control(make_knob(*this, looks, {CPoint(97, 131), tag_attack_knob, 4, 990, follower_time_curve}));
    // Two pixels narrower than the others, as it always was.
    release_knob =
        add_control(make_knob(*this, looks, {CPoint(169, 131), tag_release_knob, 5, 4900, follower_time_curve, 38}));
    gain_knob = add_control(make_knob(*this, looks, {CPoint(241, 131), tag_gain_knob, 6, 480, follower_linear_curve}));

    show_controls();
    set_default_values();
    update_controls();
}

void filter_follower_module_edit_view::show_controls() {
    const bool open = is_open();
    for (VST::Controls::CVSTControl* c : controls)
        if (c->getTag() > tag_preset) c->setVisible(open);
}

void filter_follower_module_edit_view::set_default_values() {
    frequency_display->setDefaultValue(0.32663315534591675f);
    frequency_knob->setDefaultValue(0.7559882998466492f);
    resonance_display->setDefaultValue(0.9f);
    resonance_knob->setDefaultValue(0.9f);
    mode_display->setDefaultValue(0.0f);
    mode_knob->setDefaultValue(0.0f);
    intensity_display->setDefaultValue(0.9f);
    intensity_knob->setDefaultValue(0.9f);
    attack_display->setDefaultValue(0.17171716690063477f);
    attack_knob->setDefaultValue(0.5558247566223145f);
    release_display->setDefaultValue(0.02448979578912258f);
    release_knob->setDefaultValue(0.2903989553451538f);
    gain_display->setDefaultValue(0.5f);
    gain_knob->setDefaultValue(0.5f);
}

double filter_follower_module_edit_view::time_position(const dsp::values::time_frames_base& time) {
    const double n = (double(time.get_ms()) - double(time.get_minimum())) /
                     (double(time.get_maximum()) - double(time.get_minimum()));
    if (!(n > 0.0)) return 0.0;
    return n > 1.0 ? 1.0 : n;
}

void filter_follower_module_edit_view::update_controls() {
    bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
    const double p = frequency_position(double(module->get_frequency()), min_hz, max_hz);
    frequency_display->setValue(unit(p));
    frequency_knob->setValue(unit(knob_of_position(p, knob_root)));
    const float resonance = unit(follower_percent(double(module->get_resonance())));
    resonance_display->setValue(resonance);
    resonance_knob->setValue(resonance);
    const float mode = unit(follower_percent(double(module->get_filter_mode())));
    mode_display->setValue(mode);
    mode_knob->setValue(mode);
    const float intensity = unit(follower_percent(double(module->get_intensity())));
    intensity_display->setValue(intensity);
    intensity_knob->setValue(intensity);
    const double attack = time_position(module->get_attack());
    attack_display->setValue(unit(attack));
    attack_knob->setValue(unit(knob_of_position(attack, time_knob_root)));
    const double release = time_position(module->get_release());
    release_display->setValue(unit(release));
    release_knob->setValue(unit(knob_of_position(release, time_knob_root)));
    const float gain = unit((double(module->get_output_gain().get_db()) + 24.0) * follower_per_db);
    gain_display->setValue(gain);
    gain_knob->setValue(gain);
}

float filter_follower_module_edit_view::sent_value(int32_t index) const {
    switch (index) {
    case 0: return unit(frequency_position(double(module->get_frequency()), min_hz, max_hz));
    case 1: return unit(follower_percent(double(module->get_resonance())));
    case 2: return unit(follower_percent(double(module->get_filter_mode())));
    case 3: return unit(follower_percent(double(module->get_intensity())));
    case 4: return unit(time_position(module->get_attack()));
    case 5: return unit(time_position(module->get_release()));
    default: return unit((double(module->get_output_gain().get_db()) + 24.0) * follower_per_db);
    }
}

void filter_follower_module_edit_view::control_changed(platform::gui::CControl* control) {
    const double v = double(control->getValue());
    const int32_t tag = control->getTag();
    int32_t index = -1;
    switch (tag) {
    case tag_frequency_display:
    case tag_frequency_knob:
        module->set_frequency_normalized(float(tag == tag_frequency_knob ? position_of_knob(v, knob_root) : v));
        index = 0;
        break;
    case tag_resonance_display:
    case tag_resonance_knob:
        module->set_resonance_normalized(float(v));
        index = 1;
        break;
    case tag_mode_display:
    case tag_mode_knob:
        module->set_filter_mode_normalized(float(v));
        index = 2;
        break;
    case tag_intensity_display:
    case tag_intensity_knob:
        module->intensity().set_normalized(float(v));
        index = 3;
        break;
    case tag_attack_display:
    case tag_attack_knob:
        module->attack().set_normalized(float(tag == tag_attack_knob ? position_of_knob(v, time_knob_root) : v));
        index = 4;
        break;
    case tag_release_display:
    case tag_release_knob:
        module->release().set_normalized(float(tag == tag_release_knob ? position_of_knob(v, time_knob_root) : v));
        index = 5;
        break;
    case tag_gain_display:
    case tag_gain_knob:
        module->set_output_gain_normalized(float(v));
        index = 6;
        break;
    default:
        // The slope menu writes its parameter itself.
        return;
    }
    update_controls();
    send_parameter_change(index, sent_value(index));
}

} // namespace VST::quendel
