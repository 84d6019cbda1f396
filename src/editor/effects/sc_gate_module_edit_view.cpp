#include "editor/effects/sc_gate_module_edit_view.h"

#include <cmath>

#include "controls/automation_controls.h"
#include "controls/difference_meter.h"
#include "controls/knob.h"
#include "controls/option_menu_control.h"
#include "controls/param_display_deluxe.h"

namespace VST::quendel {

namespace {

using dsp::sampler::sc_gate_dsp_fx_module;

constexpr CRect sc_gate_shared_rect{163, 75, 217, 86};

const plain_display_form sc_gate_displays[sc_gate_module_edit_view::values] = {
    {{246, 35, 300, 46}, 11, 120, -120, 480, VST::Controls::format_decibel},
    {{6, 35, 60, 46}, 12, 14, 1, 230, VST::Controls::format_one_decimal},
    {{66, 35, 120, 46}, 13, 999, 1, 600, VST::Controls::format_time},
    {{126, 35, 180, 46}, 14, 120, -120, 1000, VST::Controls::format_decibel},
    {{186, 35, 240, 46}, 15, 120, -120, 600, VST::Controls::format_decibel},
    {{91, 75, 145, 86}, 16, 120, -120, 19990, VST::Controls::format_decibel},
    {sc_gate_shared_rect, 17, 120, -120, 19990, VST::Controls::format_decibel},
    {sc_gate_shared_rect, 18, 120, -120, 19990, VST::Controls::format_decibel},
    {sc_gate_shared_rect, 19, 120, -120, 19990, VST::Controls::format_decibel},
    {sc_gate_shared_rect, 20, 120, -120, 19990, VST::Controls::format_decibel},
};
// Odd values' knobs (21, 23, ...) at the first place, even values' (22, 24, ...) at the second.
constexpr CPoint sc_gate_knob_corners[2] = {{224, 54}, {44, 54}};
constexpr double sc_gate_knob_steps = 19990;
constexpr CRect sc_gate_meter_rect{190, 108, 296, 114};

} // namespace

module_fx_edit_view* sc_gate_module_edit_view::create(const fx_view_args& args) {
    auto* m = dynamic_cast<sc_gate_dsp_fx_module*>(args.module);
    return m ? new sc_gate_module_edit_view(args, *m) : nullptr;
}

sc_gate_module_edit_view::sc_gate_module_edit_view(const fx_view_args& args, sc_gate_dsp_fx_module& module)
    : module_fx_edit_view(args.base(open_height_pixels)), gate(&module) {
    preset_menu = add_control(make_dynamics_preset_control(*this, args, "com.files.main/presets/SC Gate", effect_type));
    for (std::size_t i = 0; i < values; ++i)
        displays[i] = add_control(make_plain_display(*this, args.background, sc_gate_displays[i]));
    for (std::size_t i = 0; i < values; ++i)
        knobs[i] = add_control(make_plain_knob(*this, args.bitmap_b, sc_gate_knob_corners[i % 2],
                                               first_knob_tag + int32_t(i), sc_gate_knob_steps));
    // All nine in one place, never laid out by channel count.
    for (std::size_t k = 0; k < meter_channels; ++k)
        meters[k] = add_control(make_channel_meter(*this, tag_first_meter + int32_t(k), sc_gate_meter_rect));

    show_controls();
    set_default_values();
    update_controls();
}

void sc_gate_module_edit_view::show_controls() {
    const bool open = is_open();
    for (std::size_t i = 0; i < values; ++i) {
        displays[i]->setVisible(open);
        knobs[i]->setVisible(open);
    }
    for (VST::Controls::difference_meter* m : meters) m->setVisible(open);
}

void sc_gate_module_edit_view::set_default_values() {
    for (std::size_t i = 0; i < values; ++i) {
        displays[i]->setDefaultValue(0.0f);
        knobs[i]->setDefaultValue(0.0f);
    }
}

void sc_gate_module_edit_view::update_controls() {
    bypass_button->setValue(gate->is_bypassed() ? 1.0f : 0.0f);
    for (std::size_t i = 0; i < values; ++i) {
        const float n = unit(gate->get_value_normalized(i));
        displays[i]->setValue(n);
        knobs[i]->setValue(std::cbrt(n));
    }
}

void sc_gate_module_edit_view::control_changed(platform::gui::CControl* control) {
    const int32_t tag = control->getTag();
    const bool display = tag >= first_display_tag && tag < first_display_tag + int32_t(values);
    const bool knob = tag >= first_knob_tag && tag < first_knob_tag + int32_t(values);
    if (display || knob) {
        const float v = control->getValue();
        // Straight into the module's values, relaxed atomics; no parameter to announce.
        gate->set_value_normalized(std::size_t(tag - (display ? first_display_tag : first_knob_tag)),
                                   knob ? v * v * v : v);
        update_controls();
    }
    setDirty(true);
}

bool sc_gate_module_edit_view::isDirty() const {
    show_held_levels(*this, *gate, meters);
    return module_fx_edit_view::isDirty();
}

} // namespace VST::quendel
