#include "editor/effects/volume_module_edit_view.h"

#include "controls/automation_controls.h"
#include "controls/option_menu_control.h"

namespace VST::quendel {

namespace {

using dsp::sampler::volume_dsp_fx_module;
using volume_row = fx_pair_row<volume_dsp_fx_module>;

void volume_view_set_gain(volume_dsp_fx_module& m, float x) { m.set_gain_normalized(x); }
double volume_view_gain(const volume_dsp_fx_module& m) { return (double(m.get_volume().get_db()) + 24.0) / 48.0; }

std::vector<volume_row> volume_view_rows() {
    volume_row display;
    display.tag = volume_module_edit_view::tag_volume_display;
    display.rect = CRect(143, 40, 197, 51);
    display.parameter = 0;
    display.steps = 480;
    display.scale = 48;
    display.offset = -24;
    display.default_value = 0.5f;
    display.format = VST::Controls::format_decibel;
    display.set = volume_view_set_gain;
    display.get = volume_view_gain;
    volume_row knob = display;
    knob.tag = volume_module_edit_view::tag_volume_knob;
    knob.kind = volume_row::knob;
    knob.rect = CRect(97, 19, 137, 59);
    return {display, knob};
}

} // namespace

module_fx_edit_view* volume_module_edit_view::create(const fx_view_args& args) {
    auto* volume = dynamic_cast<volume_dsp_fx_module*>(args.module);
    return volume ? new volume_module_edit_view(args, *volume) : nullptr;
}

volume_module_edit_view::volume_module_edit_view(const fx_view_args& args, volume_dsp_fx_module& volume)
    : module_fx_edit_view(args.base(open_height_pixels)), module(&volume) {
    preset_menu = add_control(make_fx_preset_control(*this, args, "com.files.main/presets/Volume", effect_type));
    pairs.build(*this, filter_looks_of(args), volume_view_rows(), [this](auto* c) { return add_control(c); });
    update_visibility();
    update_controls();
}

void volume_module_edit_view::update_visibility() { pairs.set_visible(is_open()); }

void volume_module_edit_view::update_controls() {
    bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
    pairs.update(*module);
}

void volume_module_edit_view::control_changed(platform::gui::CControl* control) {
    pairs.handle(
        *module, control, [this] { update_controls(); },
        [this](int32_t index, float value) { send_parameter_change(index, value); });
}

} // namespace VST::quendel
