#include "editor/effects/metalizer_module_edit_view.h"

#include "base/memory/intrusive_ptr.h"
#include "controls/automated_menus.h"
#include "controls/automation_controls.h"
#include "controls/option_menu_control.h"

namespace VST::quendel {

namespace {

using dsp::sampler::metalizer_dsp_fx_module;
using metalizer_row = fx_pair_row<metalizer_dsp_fx_module>;

constexpr float metalizer_frequency_curve = -2.0f; // "slower 3x", as the knob's cube

std::vector<metalizer_row> metalizer_rows(bool display) {
    using V = metalizer_module_edit_view;
    using M = metalizer_dsp_fx_module;
    const auto set = [](M& m, float x) { m.set_frequency_normalized(x); };
    const auto get = [](const M& m) { return (double(m.get_frequency()) - 10.0) / 19990.0; };
    if (display)
        return {fx_display_row<M>(V::tag_frequency_display, CRect(70, 40, 124, 51), 0, 19990, 10, 19990, 0.0f,
                                  VST::Controls::format_hertz, set, get, metalizer_frequency_curve)};
    return {fx_knob_row<M>(V::tag_frequency_knob, CPoint(23, 19), 0, 19990, 0.0f, 3, set, get,
                           metalizer_frequency_curve)};
}

} // namespace

module_fx_edit_view* metalizer_module_edit_view::create(const fx_view_args& args) {
    auto* effect = dynamic_cast<metalizer_dsp_fx_module*>(args.module);
    return effect ? new metalizer_module_edit_view(args, *effect) : nullptr;
}

metalizer_module_edit_view::metalizer_module_edit_view(const fx_view_args& args, metalizer_dsp_fx_module& effect)
    : module_fx_edit_view(args.base(open_height_pixels)), module(&effect) {
    preset_menu = add_control(make_fx_preset_control(*this, args, "com.files.main/presets/Metalizer", effect_type));
    const auto adopt = [this](auto* c) { return add_control(c); };
    const filter_view_looks looks = filter_looks_of(args);
    pairs.build(*this, looks, metalizer_rows(true), adopt);
    // The menus follow and write their parameters by themselves.
    memory::intrusive_ptr<metalizer_mode_ex> modes(
        new metalizer_mode_ex(engine, args.preset_context, control_address(*this, 1, 0.0f), 0));
    mode_menu = add_control(make_fx_menu_control(*this, CRect(149, 40, 203, 51), tag_mode_menu, modes.get(), "stereo"));
    memory::intrusive_ptr<metalizer_quality_ex> qualities(
        new metalizer_quality_ex(engine, args.preset_context, control_address(*this, 2, 0.0f), 0));
    quality_menu =
        add_control(make_fx_menu_control(*this, CRect(228, 40, 282, 51), tag_quality_menu, qualities.get(), "stereo"));
    pairs.build(*this, looks, metalizer_rows(false), adopt);
    update_visibility();
    update_controls();
}

void metalizer_module_edit_view::update_visibility() {
    pairs.set_visible(is_open());
    mode_menu->setVisible(is_open());
    quality_menu->setVisible(is_open());
}

void metalizer_module_edit_view::update_controls() {
    bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
    pairs.update(*module);
}

void metalizer_module_edit_view::control_changed(platform::gui::CControl* control) {
    pairs.handle(
        *module, control, [this] { update_controls(); },
        [this](int32_t index, float value) { send_parameter_change(index, value); });
}

} // namespace VST::quendel
