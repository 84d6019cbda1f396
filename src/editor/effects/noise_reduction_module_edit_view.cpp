#include "editor/effects/noise_reduction_module_edit_view.h"

#include "controls/automation_controls.h"
#include "controls/option_menu_control.h"

namespace VST::quendel {

namespace {

using dsp::sampler::noise_reduction_dsp_fx_module;
using noise_reduction_row = fx_pair_row<noise_reduction_dsp_fx_module>;

std::vector<noise_reduction_row> noise_reduction_rows() {
    using V = noise_reduction_module_edit_view;
    using M = noise_reduction_dsp_fx_module;
    const auto set = [](M& m, float x) { m.threshold().set_normalized(x); };
    const auto get = [](const M& m) { return double(m.get_parameter(0)); };
    return {
        fx_display_row<M>(V::tag_threshold_display, CRect(143, 40, 197, 51), 0, 120, -120, 1200, 0.5f,
                          VST::Controls::format_decibel, set, get),
        fx_knob_row<M>(V::tag_threshold_knob, CPoint(97, 19), 0, 1200, 0.5f, 1, set, get),
    };
}

} // namespace

module_fx_edit_view* noise_reduction_module_edit_view::create(const fx_view_args& args) {
    auto* effect = dynamic_cast<noise_reduction_dsp_fx_module*>(args.module);
    return effect ? new noise_reduction_module_edit_view(args, *effect) : nullptr;
}

noise_reduction_module_edit_view::noise_reduction_module_edit_view(const fx_view_args& args, noise_reduction_dsp_fx_module& effect)
    : module_fx_edit_view(args.base(open_height_pixels)), module(&effect) {
    preset_menu = add_control(make_fx_preset_control(*this, args, "com.files.home/temp", effect_type));
    const auto adopt = [this](auto* c) { return add_control(c); };
    pairs.build(*this, filter_looks_of(args), noise_reduction_rows(), adopt);
    update_visibility();
    update_controls();
}

void noise_reduction_module_edit_view::update_visibility() {
    pairs.set_visible(is_open());
}

void noise_reduction_module_edit_view::update_controls() {
    bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
    pairs.update(*module);
}

void noise_reduction_module_edit_view::control_changed(platform::gui::CControl* control) {
    pairs.handle(
        *module, control, [this] { update_controls(); },
        [this](int32_t index, float value) { send_parameter_change(index, value); });
}

} // namespace VST::quendel
