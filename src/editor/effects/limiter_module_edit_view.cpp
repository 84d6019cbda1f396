#include "editor/effects/limiter_module_edit_view.h"

#include <cmath>

#include "controls/automation_controls.h"
#include "controls/difference_meter.h"
#include "controls/mixer_peak_info.h"
#include "controls/option_menu_control.h"

namespace VST::quendel {

namespace {

using dsp::sampler::limiter_dsp_fx_module;

enum limiter_parameter : std::size_t { limiter_threshold, limiter_release, limiter_output_gain };

constexpr float limiter_threshold_curve = 2.0f; // "faster 3x", as the knob's cube
constexpr float limiter_release_curve = -3.0f;  // "slower 4x", as the knob's fourth root

const display_form limiter_display_forms[limiter_module_edit_view::parameters] = {
    {{36, 35, 90, 46}, limiter_module_edit_view::tag_threshold_display, 0, 42, -42, 420, VST::Controls::format_decibel,
     limiter_threshold_curve},
    {{126, 35, 180, 46}, limiter_module_edit_view::tag_release_display, 1, 1990, 10, 19900, VST::Controls::format_time,
     limiter_release_curve},
    {{216, 35, 270, 46}, limiter_module_edit_view::tag_output_display, 2, 24, -24, 240, VST::Controls::format_decibel,
     std::nullopt},
};
const knob_spec limiter_knob_specs[limiter_module_edit_view::parameters] = {
    {{43, 51}, limiter_module_edit_view::tag_threshold_knob, 0, 420, limiter_threshold_curve},
    {{133, 51}, limiter_module_edit_view::tag_release_knob, 1, 19900, limiter_release_curve},
    {{223, 51}, limiter_module_edit_view::tag_output_knob, 2, 240, std::nullopt},
};

// 0 dB, 120 ms, 0 dB.
constexpr float limiter_display_defaults[limiter_module_edit_view::parameters] = {1.0f, 0.055276382714509964f, 1.0f};
constexpr float limiter_knob_defaults[limiter_module_edit_view::parameters] = {1.0f, 0.4848807156085968f, 1.0f};

} // namespace

module_fx_edit_view* limiter_module_edit_view::create(const fx_view_args& args) {
    auto* limiter = dynamic_cast<limiter_dsp_fx_module*>(args.module);
    return limiter ? new limiter_module_edit_view(args, *limiter) : nullptr;
}

limiter_module_edit_view::limiter_module_edit_view(const fx_view_args& args, limiter_dsp_fx_module& limiter)
    : module_fx_edit_view(args.base(open_height_pixels)), module(&limiter) {
    const filter_view_looks looks = filter_looks_of(args);
    preset_menu = add_control(make_dynamics_preset_control(*this, args, "com.files.main/presets/Limiter", 12));
    for (std::size_t i = 0; i < parameters; ++i)
        displays[i] = add_control(make_value_display(*this, looks, limiter_display_forms[i]));
    for (std::size_t i = 0; i < parameters; ++i)
        knobs[i] = add_control(make_knob(*this, looks, limiter_knob_specs[i]));
    for (std::size_t k = 0; k < meter_channels; ++k)
        meters[k] = add_control(make_channel_meter(*this, tag_first_meter + int32_t(k)));
    readout = add_control(make_peak_readout(*this, args.background, args.colour_3));

    layout_controls();
    set_default_values();
    update_controls();
}

void limiter_module_edit_view::layout_controls() {
    const bool open = is_open();
    place_meter_band(*this, meters, module->get_meter_channels(), open);
    for (std::size_t i = 0; i < parameters; ++i) {
        displays[i]->setVisible(open);
        knobs[i]->setVisible(open);
    }
    readout->setVisible(open);
}

void limiter_module_edit_view::set_default_values() {
    for (std::size_t i = 0; i < parameters; ++i) {
        displays[i]->setDefaultValue(limiter_display_defaults[i]);
        knobs[i]->setDefaultValue(limiter_knob_defaults[i]);
    }
}

float limiter_module_edit_view::position_of(std::size_t i) const {
    switch (i) {
    case limiter_threshold: return unit((double(module->get_threshold().get_db()) + 42.0) * (1.0 / 42.0));
    case limiter_release: {
        const dsp::values::time_frames_base& t = module->get_release();
        return unit((double(t.get_ms()) - double(t.get_minimum())) /
                    (double(t.get_maximum()) - double(t.get_minimum())));
    }
    case limiter_output_gain: return unit((double(module->get_output_gain().get_db()) + 24.0) * (1.0 / 24.0));
    default: return 0.0f;
    }
}

void limiter_module_edit_view::update_controls() {
    bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
    const float threshold = position_of(limiter_threshold);
    const float release = position_of(limiter_release);
    const float output = position_of(limiter_output_gain);
    displays[limiter_threshold]->setValue(threshold);
    displays[limiter_release]->setValue(release);
    displays[limiter_output_gain]->setValue(output);
    knobs[limiter_threshold]->setValue(threshold * threshold * threshold);
    knobs[limiter_release]->setValue(float(std::pow(double(release), 0.25)));
    knobs[limiter_output_gain]->setValue(output);
}

void limiter_module_edit_view::control_changed(platform::gui::CControl* control) {
    const float v = control->getValue();
    std::size_t i = 0;
    float x = v;
    switch (control->getTag()) {
    case tag_threshold_display: i = limiter_threshold; break;
    case tag_threshold_knob:
        i = limiter_threshold;
        x = std::cbrt(v);
        break;
    case tag_release_display: i = limiter_release; break;
    case tag_release_knob:
        i = limiter_release;
        x = float(std::pow(double(v), 4.0));
        break;
    case tag_output_display:
    case tag_output_knob: i = limiter_output_gain; break;
    case tag_readout:
        // The held maxima only; no parameter changed.
        module->reset_max_levels();
        return;
    default: return;
    }
    module->set_value_normalized(int32_t(i), x);
    update_controls();
    send_parameter_change(int32_t(i), position_of(i));
}

bool limiter_module_edit_view::isDirty() const {
    auto* self = const_cast<limiter_module_edit_view*>(this);
    self->poll_meters();
    if (module->is_changed()) {
        module->clear_changed();
        self->update_controls();
        self->layout_controls();
        return true;
    }
    return module_fx_edit_view::isDirty();
}

void limiter_module_edit_view::poll_meters() {
    take_changed_levels(*this, *module, meters);
    readout->setValue(peak_readout_db(module->get_max_level()));
}

} // namespace VST::quendel
