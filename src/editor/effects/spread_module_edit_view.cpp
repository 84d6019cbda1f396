#include "editor/effects/spread_module_edit_view.h"

#include "controls/automation_controls.h"
#include "controls/option_menu_control.h"

namespace VST::quendel {

namespace {

using dsp::sampler::spread_dsp_fx_module;
using spread_row = fx_pair_row<spread_dsp_fx_module>;

std::vector<spread_row> spread_rows() {
    using V = spread_module_edit_view;
    using M = spread_dsp_fx_module;
    const auto set = [](M& m, float x) { m.spread().set_normalized(x); };
    const auto get = [](const M& m) { return double(m.get_parameter(0)); };
    return {
        fx_display_row<M>(V::tag_spread_display, CRect(143, 40, 197, 51), 0, 100, 0, 1000, 0.5f,
                          VST::Controls::format_percent_one_decimal, set, get),
        fx_knob_row<M>(V::tag_spread_knob, CPoint(97, 19), 0, 1000, 0.5f, 1, set, get),
    };
}

} // namespace

module_fx_edit_view* spread_module_edit_view::create(const fx_view_args& args) {
    auto* effect = dynamic_cast<spread_dsp_fx_module*>(args.module);
    return effect ? new spread_module_edit_view(args, *effect) : nullptr;
}

spread_module_edit_view::spread_module_edit_view(const fx_view_args& args, spread_dsp_fx_module& effect)
    : module_fx_edit_view(args.base(open_height_pixels)), module(&effect) {
    preset_menu = add_control(make_fx_preset_control(*this, args, "com.files.main/presets/spread", effect_type));
    const auto adopt = [this](auto* c) { return add_control(c); };
    pairs.build(*this, filter_looks_of(args), spread_rows(), adopt);
    update_visibility();
    update_controls();
}

void spread_module_edit_view::update_visibility() {
    pairs.set_visible(is_open());
}

void spread_module_edit_view::update_controls() {
    bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
    pairs.update(*module);
}

void spread_module_edit_view::control_changed(platform::gui::CControl* control) {
    pairs.handle(
        *module, control, [this] { update_controls(); },
        [this](int32_t index, float value) { send_parameter_change(index, value); });
}

} // namespace VST::quendel
