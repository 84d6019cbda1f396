#include "editor/effects/gate_module_edit_view.h"

#include <cmath>

#include "controls/automation_controls.h"
#include "controls/difference_meter.h"
#include "controls/mixer_peak_info.h"
#include "controls/option_menu_control.h"

namespace VST::quendel {

namespace {

using dsp::sampler::gate_dsp_fx_module;

enum gate_parameter : std::size_t { gate_threshold, gate_attack, gate_hold, gate_release };

constexpr float gate_threshold_curve = 2.0f; // "faster 3x", as the knob's cube
constexpr float gate_time_curve = -2.0f;     // "slower 3x", as the knobs' cube roots

const display_form gate_display_forms[gate_module_edit_view::parameters] = {
    {{18, 35, 72, 46}, gate_module_edit_view::tag_threshold_display, 0, 78, -78, 780, VST::Controls::format_decibel,
     gate_threshold_curve},
    {{90, 35, 144, 46}, gate_module_edit_view::tag_attack_display, 1, 199.9, 0.1, 1999, VST::Controls::format_time,
     gate_time_curve},
    {{162, 35, 216, 46}, gate_module_edit_view::tag_hold_display, 2, 1000, 0, 10000, VST::Controls::format_time,
     gate_time_curve},
    {{234, 35, 288, 46}, gate_module_edit_view::tag_release_display, 3, 1990, 10, 19900, VST::Controls::format_time,
     gate_time_curve},
};
const knob_spec gate_knob_specs[gate_module_edit_view::parameters] = {
    {{25, 51}, gate_module_edit_view::tag_threshold_knob, 0, 780, gate_threshold_curve},
    {{97, 51}, gate_module_edit_view::tag_attack_knob, 1, 1999, gate_time_curve},
    {{169, 51}, gate_module_edit_view::tag_hold_knob, 2, 10000, gate_time_curve},
    {{241, 51}, gate_module_edit_view::tag_release_knob, 3, 19900, gate_time_curve},
};

// -20 dB, 0.1 ms, 150 ms, 100 ms.
constexpr float gate_display_defaults[gate_module_edit_view::parameters] = {0.7435897588729858f, 0.0f, 0.15f,
                                                                            0.04522613063454628f};
constexpr float gate_knob_defaults[gate_module_edit_view::parameters] = {0.41114988923072815f, 0.0f,
                                                                         0.5313292741775513f, 0.35628414154052734f};

double gate_time_position(const dsp::values::time_frames_base& t) {
    return (double(t.get_ms()) - double(t.get_minimum())) / (double(t.get_maximum()) - double(t.get_minimum()));
}

} // namespace

module_fx_edit_view* gate_module_edit_view::create(const fx_view_args& args) {
    auto* gate = dynamic_cast<gate_dsp_fx_module*>(args.module);
    return gate ? new gate_module_edit_view(args, *gate) : nullptr;
}

gate_module_edit_view::gate_module_edit_view(const fx_view_args& args, gate_dsp_fx_module& gate)
    : module_fx_edit_view(args.base(open_height_pixels)), module(&gate) {
    const filter_view_looks looks = filter_looks_of(args);
    preset_menu = add_control(make_dynamics_preset_control(*this, args, "com.files.main/presets/Gate", 14));
    for (std::size_t i = 0; i < parameters; ++i)
        displays[i] = add_control(make_value_display(*this, looks, gate_display_forms[i]));
    for (std::size_t i = 0; i < parameters; ++i) knobs[i] = add_control(make_knob(*this, looks, gate_knob_specs[i]));
    for (std::size_t k = 0; k < meter_channels; ++k)
        meters[k] = add_control(make_channel_meter(*this, tag_first_meter + int32_t(k)));
    readout = add_control(make_peak_readout(*this, args.background, args.colour_3));

    layout_controls();
    set_default_values();
    update_controls();
}

void gate_module_edit_view::layout_controls() {
    const bool open = is_open();
    place_meter_band(*this, meters, module->get_meter_channels(), open);
    for (std::size_t i = 0; i < parameters; ++i) {
        displays[i]->setVisible(open);
        knobs[i]->setVisible(open);
    }
    readout->setVisible(open);
}

void gate_module_edit_view::set_default_values() {
    for (std::size_t i = 0; i < parameters; ++i) {
        displays[i]->setDefaultValue(gate_display_defaults[i]);
        knobs[i]->setDefaultValue(gate_knob_defaults[i]);
    }
}

float gate_module_edit_view::position_of(std::size_t i) const {
    switch (i) {
    case gate_threshold: return unit((double(module->get_threshold().get_db()) + 78.0) * (1.0 / 78.0));
    case gate_attack: return unit(gate_time_position(module->get_attack()));
    case gate_hold: return unit(gate_time_position(module->get_hold()));
    case gate_release: return unit(gate_time_position(module->get_release()));
    default: return 0.0f;
    }
}

void gate_module_edit_view::update_controls() {
    bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
    for (std::size_t i = 0; i < parameters; ++i) {
        const float n = position_of(i);
        displays[i]->setValue(n);
        knobs[i]->setValue(i == gate_threshold ? n * n * n : std::cbrt(n));
    }
}

void gate_module_edit_view::control_changed(platform::gui::CControl* control) {
    const int32_t tag = control->getTag();
    if (tag == tag_readout) {
        // The held maxima only; no parameter changed.
        module->reset_max_levels();
        return;
    }
    // Display 11, 13, 14, 15 and knob 21, 23, 24, 25 edit parameters 0 to 3; 12 and 22 none.
    const bool knob = tag >= tag_threshold_knob;
    const int32_t slot = tag - (knob ? tag_threshold_knob : tag_threshold_display);
    if (slot < 0 || slot == 1 || slot > 4) return;
    const std::size_t i = slot == 0 ? gate_threshold : std::size_t(slot - 1);
    const float v = control->getValue();
    float x = v;
    if (knob) x = i == gate_threshold ? std::cbrt(v) : v * v * v;
    module->set_value_normalized(int32_t(i), x);
    update_controls();
    send_parameter_change(int32_t(i), position_of(i));
}

bool gate_module_edit_view::isDirty() const {
    auto* self = const_cast<gate_module_edit_view*>(this);
    self->poll_meters();
    if (module->is_changed()) {
        module->clear_changed();
        self->update_controls();
        self->layout_controls();
        return true;
    }
    return module_fx_edit_view::isDirty();
}

void gate_module_edit_view::poll_meters() {
    take_changed_levels(*this, *module, meters);
    readout->setValue(peak_readout_db(module->get_max_level()));
}

} // namespace VST::quendel
