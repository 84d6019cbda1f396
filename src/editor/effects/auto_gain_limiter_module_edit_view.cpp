#include "editor/effects/auto_gain_limiter_module_edit_view.h"

#include <cmath>

#include "controls/automation_controls.h"
#include "controls/difference_meter.h"
#include "controls/knob.h"
#include "controls/mixer_peak_info.h"
#include "controls/option_menu_control.h"
#include "controls/param_display_deluxe.h"

namespace VST::quendel {

namespace {

using dsp::sampler::auto_gain_limiter_dsp_fx_module;

enum auto_gain_limiter_value : std::size_t { agl_input_gain, agl_threshold, agl_release, agl_soft_knee };

const plain_display_form agl_displays[auto_gain_limiter_module_edit_view::values] = {
    {{18, 35, 72, 46}, 11, 48, -24, 480, VST::Controls::format_decibel},
    {{90, 35, 144, 46}, 12, 18, -18, 180, VST::Controls::format_decibel},
    {{162, 35, 216, 46}, 13, 1990, 10, 19900, VST::Controls::format_time},
    {{234, 35, 288, 46}, 14, 100, 0, 1000, VST::Controls::format_percent_one_decimal},
};
constexpr CPoint agl_knob_corners[auto_gain_limiter_module_edit_view::values] = {
    {25, 51}, {97, 51}, {169, 51}, {241, 51}};
constexpr double agl_knob_steps[auto_gain_limiter_module_edit_view::values] = {480, 180, 19900, 1000};

// 0 dB, 0 dB, 500 ms, 0 %.
constexpr float agl_display_defaults[auto_gain_limiter_module_edit_view::values] = {0.5f, 1.0f,
                                                                                    0.24623115360736847f, 0.0f};
constexpr float agl_knob_defaults[auto_gain_limiter_module_edit_view::values] = {0.5f, 1.0f, 0.6267788410186768f,
                                                                                 0.0f};

} // namespace

module_fx_edit_view* auto_gain_limiter_module_edit_view::create(const fx_view_args& args) {
    auto* m = dynamic_cast<auto_gain_limiter_dsp_fx_module*>(args.module);
    return m ? new auto_gain_limiter_module_edit_view(args, *m) : nullptr;
}

auto_gain_limiter_module_edit_view::auto_gain_limiter_module_edit_view(const fx_view_args& args,
                                                                       auto_gain_limiter_dsp_fx_module& module)
    : module_fx_edit_view(args.base(open_height_pixels)), limiter(&module) {
    // The user's temporary folder, as the module's presets have no folder of their own.
    preset_menu = add_control(make_dynamics_preset_control(*this, args, "com.files.home/temp", effect_type));
    for (std::size_t i = 0; i < values; ++i)
        displays[i] = add_control(make_plain_display(*this, args.background, agl_displays[i]));
    for (std::size_t i = 0; i < values; ++i) {
        // The input gain on the second strip.
        CBitmap* strip = i == agl_input_gain ? args.bitmap_c : args.bitmap_b;
        knobs[i] = add_control(
            make_plain_knob(*this, strip, agl_knob_corners[i], first_knob_tag + int32_t(i), agl_knob_steps[i]));
    }
    // All nine at the band's full height; only channel 0's is shown.
    for (std::size_t k = 0; k < meter_channels; ++k)
        meters[k] = add_control(make_channel_meter(*this, tag_first_meter + int32_t(k)));
    readout = add_control(make_peak_readout(*this, args.background, args.colour_3));

    show_controls();
    set_default_values();
    update_controls();
}

void auto_gain_limiter_module_edit_view::show_controls() {
    const bool open = is_open();
    for (std::size_t i = 0; i < values; ++i) {
        displays[i]->setVisible(open);
        knobs[i]->setVisible(open);
    }
    for (std::size_t k = 0; k < meter_channels; ++k) meters[k]->setVisible(open && k == 0);
    readout->setVisible(open);
}

void auto_gain_limiter_module_edit_view::set_default_values() {
    for (std::size_t i = 0; i < values; ++i) {
        displays[i]->setDefaultValue(agl_display_defaults[i]);
        knobs[i]->setDefaultValue(agl_knob_defaults[i]);
    }
}

float auto_gain_limiter_module_edit_view::position_of(std::size_t i) const {
    switch (i) {
    case agl_input_gain: return unit((double(limiter->input_gain().get_db()) + 24.0) * (1.0 / 48.0));
    case agl_threshold: return unit((double(limiter->threshold().get_db()) + 18.0) * (1.0 / 18.0));
    case agl_release: {
        const dsp::values::time_frames_base& t = limiter->release();
        return unit((double(t.get_ms()) - double(t.get_minimum())) /
                    (double(t.get_maximum()) - double(t.get_minimum())));
    }
    case agl_soft_knee: return unit(double(limiter->soft_knee().get()) * 0.01);
    default: return 0.0f;
    }
}

void auto_gain_limiter_module_edit_view::update_controls() {
    bypass_button->setValue(limiter->is_bypassed() ? 1.0f : 0.0f);
    for (std::size_t i = 0; i < values; ++i) {
        const float n = position_of(i);
        displays[i]->setValue(n);
        knobs[i]->setValue(i == agl_release ? std::cbrt(n) : n);
    }
}

void auto_gain_limiter_module_edit_view::control_changed(platform::gui::CControl* control) {
    const int32_t tag = control->getTag();
    if (tag == tag_readout) {
        // The held maxima only; no value changed.
        limiter->reset_max_levels();
        setDirty(true);
        return;
    }
    const bool display = tag >= first_display_tag && tag < first_display_tag + int32_t(values);
    const bool knob = tag >= first_knob_tag && tag < first_knob_tag + int32_t(values);
    if (!display && !knob) return;
    const float v = control->getValue();
    // The values and the mark are relaxed atomics the audio thread reads once per block; the
    // mark goes last, so the block that takes it finds the new value.
    switch (std::size_t(tag - (display ? first_display_tag : first_knob_tag))) {
    case agl_input_gain: limiter->input_gain().set_normalized(v); break;
    case agl_threshold:
        limiter->threshold().set_normalized(v);
        limiter->request_curve_rebuild();
        break;
    case agl_release: limiter->release().set_normalized(knob ? v * v * v : v); break;
    default:
        limiter->soft_knee().set_normalized(v);
        limiter->request_curve_rebuild();
        break;
    }
    update_controls();
    setDirty(true);
}

bool auto_gain_limiter_module_edit_view::isDirty() const {
    const_cast<auto_gain_limiter_module_edit_view*>(this)->poll_meters();
    return module_fx_edit_view::isDirty();
}

void auto_gain_limiter_module_edit_view::poll_meters() {
    show_held_levels(*this, *limiter, meters);
    readout->setValue(peak_readout_db(limiter->get_max_level()));
}

} // namespace VST::quendel
