#include "editor/effects/compressor_module_edit_view.h"

#include <algorithm>
#include <cmath>

#include "controls/automation_controls.h"
#include "controls/option_menu_control.h"
#include "controls/vu_meter.h"
#include "editor/effects/dynamics_view_controls.h"

namespace VST::quendel {

namespace {

using dsp::sampler::compressor_dsp_fx_module;

enum compressor_parameter : std::size_t {
    compressor_threshold,
    compressor_ratio,
    compressor_attack,
    compressor_release,
    compressor_input_gain,
    compressor_output_gain,
    compressor_soft_knee,
    compressor_look_ahead,
};

// How a knob shows a display position: the ratio by its square root, the two times by their
// fourth roots, the others as they are.
enum class compressor_law { linear, square_root, fourth_root };

struct compressor_control_row {
    CRect display;
    double scale, offset, steps, drag_multiple;
    VST::Controls::string_convert format;
    std::optional<float> curve;
    CPoint knob;
    double knob_steps;
    bool second_knob;
    compressor_law law;
};

const compressor_control_row compressor_rows[compressor_module_edit_view::parameters] = {
    {{66, 35, 120, 46}, 48, -48, 480, 10, VST::Controls::format_decibel, std::nullopt, {73, 51}, 480, false,
     compressor_law::linear},
    {{126, 35, 180, 46}, 14, 1, 1400, 10, VST::Controls::format_ratio, -1.0f, {133, 51}, 1400, false,
     compressor_law::square_root},
    {{186, 35, 240, 46}, 199.9, 0.1, 1999, 10, VST::Controls::format_time, -3.0f, {193, 51}, 1999, false,
     compressor_law::fourth_root},
    {{246, 35, 300, 46}, 1990, 10, 19900, 10, VST::Controls::format_time, -3.0f, {253, 51}, 19900, false,
     compressor_law::fourth_root},
    {{6, 35, 60, 46}, 48, -24, 480, 10, VST::Controls::format_decibel, std::nullopt, {13, 51}, 480, true,
     compressor_law::linear},
    {{126, 115, 180, 126}, 48, -24, 480, 10, VST::Controls::format_decibel, std::nullopt, {133, 131}, 480, true,
     compressor_law::linear},
    {{6, 115, 60, 126}, 100, 0, 1000, 10, VST::Controls::format_percent_one_decimal, std::nullopt, {13, 131}, 1000,
     false, compressor_law::linear},
    // The knob has 60 steps while the display has 50; both end at the module's 0.1 ms.
    {{66, 115, 120, 126}, 5, 0, 50, 1, VST::Controls::format_time, std::nullopt, {73, 131}, 60, false,
     compressor_law::linear},
};

// Display and knob defaults: -25 dB, 3 : 1, 14 ms, 50 ms, 0 dB, +2.5 dB, 100 %, 2.5 ms.
constexpr float compressor_display_defaults[compressor_module_edit_view::parameters] = {
    0.4791666567325592f, 0.1428571492433548f, 0.06953476369380951f, 0.02010050229728222f,
    0.5f,                0.5520833134651184f, 1.0f,                 0.5f};
constexpr float compressor_knob_defaults[compressor_module_edit_view::parameters] = {
    0.4791666567325592f, 0.37796446681022644f, 0.5135118961334229f, 0.3765318691730499f,
    0.5f,                0.5520833134651184f,  1.0f,                0.5f};

constexpr CRect compressor_meter_rects[3] = {{190, 108, 296, 114}, {190, 154, 296, 160}, {190, 131, 296, 137}};
constexpr CPoint compressor_level_picture{1, 30};
constexpr CPoint compressor_reduction_picture{108, 30};
constexpr uint32_t compressor_level_style = 9;
constexpr uint32_t compressor_reduction_style = 0x2000009;

float compressor_knob_of(compressor_law law, float n) {
    switch (law) {
    case compressor_law::square_root: return std::sqrt(n);
    case compressor_law::fourth_root: return float(std::pow(double(n), 0.25));
    default: return n;
    }
}

float compressor_position_of_knob(compressor_law law, float k) {
    switch (law) {
    case compressor_law::square_root: return k * k;
    case compressor_law::fourth_root: return float(std::pow(double(k), 4.0));
    default: return k;
    }
}

double compressor_time_position(const dsp::values::time_frames_base& t) {
    return (double(t.get_ms()) - double(t.get_minimum())) / (double(t.get_maximum()) - double(t.get_minimum()));
}

// A meter gets a new value only when it differs from what it shows (its own fall-back included).
void compressor_post_level(vu_meter& meter, float value) {
    if (meter.getValue() != value) meter.setValue(value);
}

} // namespace

module_fx_edit_view* compressor_module_edit_view::create(const fx_view_args& args) {
    auto* compressor = dynamic_cast<compressor_dsp_fx_module*>(args.module);
    return compressor ? new compressor_module_edit_view(args, *compressor) : nullptr;
}

compressor_module_edit_view::compressor_module_edit_view(const fx_view_args& args,
                                                         compressor_dsp_fx_module& compressor)
    : module_fx_edit_view(args.base(open_height_pixels)), module(&compressor) {
    const filter_view_looks looks = filter_looks_of(args);
    filter_view_looks second_looks = looks;
    second_looks.knob_strip = args.bitmap_c;

    preset_menu = add_control(make_dynamics_preset_control(*this, args, "com.files.main/presets/compressor", 4));
    for (std::size_t i = 0; i < parameters; ++i) {
        const compressor_control_row& r = compressor_rows[i];
        const auto index = int32_t(i);
        const display_form form{r.display, first_display_tag + index, index, r.scale, r.offset, r.steps, r.format,
                                r.curve};
        displays[i] = add_control(make_value_display(*this, looks, form));
        displays[i]->drag_step = r.drag_multiple;
    }
    for (std::size_t i = 0; i < parameters; ++i) {
        const compressor_control_row& r = compressor_rows[i];
        const auto index = int32_t(i);
        knobs[i] = add_control(make_knob(*this, r.second_knob ? second_looks : looks,
                                         {r.knob, first_knob_tag + index, index, r.knob_steps, r.curve}));
    }
    input_meter = add_control(make_level_meter(*this, compressor_meter_rects[0], tag_input_meter,
                                               compressor_level_picture, compressor_level_style));
    output_meter = add_control(make_level_meter(*this, compressor_meter_rects[1], tag_output_meter,
                                                compressor_level_picture, compressor_level_style));
    reduction_meter = add_control(make_level_meter(*this, compressor_meter_rects[2], tag_reduction_meter,
                                                   compressor_reduction_picture, compressor_reduction_style));
    // No reduction until the module reports one.
    reduction_meter->setValue(1.0f);

    show_controls();
    set_default_values();
    update_controls();
}

void compressor_module_edit_view::show_controls() {
    const bool open = is_open();
    for (std::size_t i = 0; i < parameters; ++i) {
        displays[i]->setVisible(open);
        knobs[i]->setVisible(open);
    }
    for (vu_meter* m : {input_meter, output_meter, reduction_meter}) m->setVisible(open);
}

void compressor_module_edit_view::set_default_values() {
    for (std::size_t i = 0; i < parameters; ++i) {
        displays[i]->setDefaultValue(compressor_display_defaults[i]);
        knobs[i]->setDefaultValue(compressor_knob_defaults[i]);
    }
}

float compressor_module_edit_view::position_of(std::size_t i) const {
    const compressor_dsp_fx_module& m = *module;
    switch (i) {
    case compressor_threshold: return unit((double(m.get_threshold().get_db()) + 48.0) * (1.0 / 48.0));
    case compressor_ratio: return unit((double(m.get_ratio().get()) - 1.0) * (1.0 / 14.0));
    case compressor_attack: return unit(compressor_time_position(m.get_attack()));
    case compressor_release: return unit(compressor_time_position(m.get_release()));
    case compressor_input_gain: return unit((double(m.get_input_gain().get_db()) + 24.0) * (1.0 / 48.0));
    case compressor_output_gain: return unit((double(m.get_output_gain().get_db()) + 24.0) * (1.0 / 48.0));
    case compressor_soft_knee: return unit(double(m.get_soft_knee().get()) * 0.01);
    case compressor_look_ahead: return unit(compressor_time_position(m.get_look_ahead()));
    default: return 0.0f;
    }
}

void compressor_module_edit_view::update_controls() {
    bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
    for (std::size_t i = 0; i < parameters; ++i) {
        const float n = position_of(i);
        displays[i]->setValue(n);
        knobs[i]->setValue(compressor_knob_of(compressor_rows[i].law, n));
    }
}

void compressor_module_edit_view::control_changed(platform::gui::CControl* control) {
    const int32_t tag = control->getTag();
    const bool display = tag >= first_display_tag && tag < first_display_tag + int32_t(parameters);
    const bool knob = tag >= first_knob_tag && tag < first_knob_tag + int32_t(parameters);
    if (!display && !knob) return;
    const auto i = std::size_t(tag - (display ? first_display_tag : first_knob_tag));
    const float v = control->getValue();
    // The module holds every value to 0..1 and its step: a ratio knob past its end gives 15.
    module->set_value_normalized(int32_t(i), display ? v : compressor_position_of_knob(compressor_rows[i].law, v));
    update_controls();
    send_parameter_change(int32_t(i), position_of(i));
}

bool compressor_module_edit_view::isDirty() const {
    const_cast<compressor_module_edit_view*>(this)->poll_meters();
    return module_fx_edit_view::isDirty();
}

void compressor_module_edit_view::poll_meters() {
    using bank = compressor_dsp_fx_module::meter_bank;
    bool inputs = false, outputs = false, reductions = false;
    // Every mark of the nine channels, whatever the channel count.
    for (std::size_t k = 0; k < meter_channels; ++k) {
        inputs |= module->get_meter(bank::input_bank, k).take_updated();
        outputs |= module->get_meter(bank::output_bank, k).take_updated();
        reductions |= module->get_meter(bank::reduction_bank, k).take_updated();
    }
    const auto used = std::size_t(std::clamp<int32_t>(module->get_meter_channels(), 0, int32_t(meter_channels)));
    const auto largest = [&](bank b) {
        float v = 0.0f;
        for (std::size_t k = 0; k < used; ++k) v = std::max(v, meter_value(module->get_meter(b, k).get_peak()));
        return v;
    };
    if (inputs) compressor_post_level(*input_meter, largest(bank::input_bank));
    if (outputs) compressor_post_level(*output_meter, largest(bank::output_bank));
    if (reductions) {
        // The channel with the most reduction.
        float v = 1.0f;
        for (std::size_t k = 0; k < used; ++k)
            v = std::min(v, meter_value(module->get_meter(bank::reduction_bank, k).get_peak()));
        compressor_post_level(*reduction_meter, v);
    }
}

} // namespace VST::quendel
