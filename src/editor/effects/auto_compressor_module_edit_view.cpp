#include "editor/effects/auto_compressor_module_edit_view.h"

#include "controls/automation_controls.h"
#include "controls/knob.h"
#include "controls/option_menu_control.h"
#include "controls/param_display_deluxe.h"
#include "editor/effects/dynamics_view_controls.h"

namespace VST::quendel {

namespace {

using dsp::sampler::auto_compressor_dsp_fx_module;

enum auto_compressor_value : std::size_t { auto_compressor_attack, auto_compressor_gain, auto_compressor_release };

const plain_display_form auto_compressor_displays[auto_compressor_module_edit_view::values] = {
    {{90, 40, 144, 51}, 11, 199.9, 0.1, 1999, VST::Controls::format_time},
    {{163, 40, 217, 51}, 12, 48, -24, 480, VST::Controls::format_decibel},
    // In the title strip, hidden with the others while folded.
    {{146, 2, 200, 13}, 13, 1990, 10, 19900, VST::Controls::format_time},
};
constexpr CPoint auto_compressor_knob_corners[auto_compressor_module_edit_view::values] = {
    {44, 19}, {224, 19}, {264, 19}};
constexpr double auto_compressor_knob_steps[auto_compressor_module_edit_view::values] = {1999, 480, 19900};

double auto_compressor_time_position(const dsp::values::time_frames_base& t) {
    return (double(t.get_ms()) - double(t.get_minimum())) / (double(t.get_maximum()) - double(t.get_minimum()));
}

} // namespace

module_fx_edit_view* auto_compressor_module_edit_view::create(const fx_view_args& args) {
    auto* m = dynamic_cast<auto_compressor_dsp_fx_module*>(args.module);
    return m ? new auto_compressor_module_edit_view(args, *m) : nullptr;
}

auto_compressor_module_edit_view::auto_compressor_module_edit_view(const fx_view_args& args,
                                                                   auto_compressor_dsp_fx_module& module)
    : module_fx_edit_view(args.base(open_height_pixels)), compressor(&module) {
    preset_menu = add_control(
        make_dynamics_preset_control(*this, args, "com.files.main/presets/Auto Compressor", effect_type));
    for (std::size_t i = 0; i < values; ++i)
        displays[i] = add_control(make_plain_display(*this, args.background, auto_compressor_displays[i]));
    for (std::size_t i = 0; i < values; ++i) {
        // The gain knob on the second strip.
        CBitmap* strip = i == auto_compressor_gain ? args.bitmap_c : args.bitmap_b;
        knobs[i] = add_control(make_plain_knob(*this, strip, auto_compressor_knob_corners[i],
                                               first_knob_tag + int32_t(i), auto_compressor_knob_steps[i]));
    }
    show_controls();
    set_default_values();
    update_controls();
}

void auto_compressor_module_edit_view::show_controls() {
    const bool open = is_open();
    for (std::size_t i = 0; i < values; ++i) {
        displays[i]->setVisible(open);
        knobs[i]->setVisible(open);
    }
}

void auto_compressor_module_edit_view::set_default_values() {
    for (std::size_t i = 0; i < values; ++i) {
        displays[i]->setDefaultValue(0.5f);
        knobs[i]->setDefaultValue(0.5f);
    }
}

float auto_compressor_module_edit_view::position_of(std::size_t i) const {
    switch (i) {
    case auto_compressor_attack: return unit(auto_compressor_time_position(compressor->attack()));
    case auto_compressor_gain: return unit((double(compressor->output_gain().get_db()) + 24.0) * (1.0 / 48.0));
    case auto_compressor_release: return unit(auto_compressor_time_position(compressor->release()));
    default: return 0.0f;
    }
}

void auto_compressor_module_edit_view::update_controls() {
    bypass_button->setValue(compressor->is_bypassed() ? 1.0f : 0.0f);
    for (std::size_t i = 0; i < values; ++i) {
        const float n = position_of(i);
        displays[i]->setValue(n);
        knobs[i]->setValue(n);
    }
}

void auto_compressor_module_edit_view::control_changed(platform::gui::CControl* control) {
    const int32_t tag = control->getTag();
    const bool display = tag >= first_display_tag && tag < first_display_tag + int32_t(values);
    const bool knob = tag >= first_knob_tag && tag < first_knob_tag + int32_t(values);
    if (display || knob) {
        const float v = control->getValue();
        // The values are relaxed atomics the audio thread reads once per block.
        switch (std::size_t(tag - (display ? first_display_tag : first_knob_tag))) {
        case auto_compressor_attack: compressor->attack().set_normalized(v); break;
        case auto_compressor_gain: compressor->output_gain().set_normalized(v); break;
        default: compressor->release().set_normalized(v); break;
        }
        update_controls();
    }
    setDirty(true);
}

} // namespace VST::quendel
