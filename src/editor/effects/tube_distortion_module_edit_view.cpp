#include "editor/effects/tube_distortion_module_edit_view.h"

#include "base/memory/intrusive_ptr.h"
#include "controls/automated_menus.h"
#include "controls/automation_controls.h"
#include "controls/option_menu_control.h"

namespace VST::quendel {

namespace {

using dsp::sampler::tube_distortion_dsp_fx_module;
using tube_row = fx_pair_row<tube_distortion_dsp_fx_module>;

constexpr float tube_filter_curve = -2.0f; // "slower 3x", as the filter knobs' cube

template <int32_t Index>
void tube_view_set(tube_distortion_dsp_fx_module& m, float x) {
    m.apply_parameter(Index, x);
}
template <int32_t Index>
double tube_view_get(const tube_distortion_dsp_fx_module& m) {
    return double(m.get_parameter(Index));
}

std::vector<tube_row> tube_view_rows(bool before_menu) {
    using V = tube_distortion_module_edit_view;
    using M = tube_distortion_dsp_fx_module;
    using namespace VST::Controls;
    if (before_menu)
        return {
            fx_display_row<M>(V::tag_drive_display, CRect(6, 35, 60, 46), 0, 60, 0, 600, 0.0f, format_decibel,
                              tube_view_set<0>, tube_view_get<0>),
            fx_display_row<M>(V::tag_low_cut_display, CRect(66, 35, 120, 46), 1, 480, 20, 4800, 0.0f,
                              format_frequency, tube_view_set<1>, tube_view_get<1>, tube_filter_curve),
            fx_display_row<M>(V::tag_high_damp_display, CRect(126, 35, 180, 46), 2, 19000, 1000, 19000, 1.0f,
                              format_frequency, tube_view_set<2>, tube_view_get<2>, tube_filter_curve),
        };
    return {
        fx_display_row<M>(V::tag_output_display, CRect(246, 35, 300, 46), 3, 60, -60, 600, 1.0f, format_decibel,
                          tube_view_set<3>, tube_view_get<3>),
        fx_knob_row<M>(V::tag_drive_knob, CPoint(13, 51), 0, 600, 0.0f, 1, tube_view_set<0>, tube_view_get<0>),
        fx_knob_row<M>(V::tag_low_cut_knob, CPoint(73, 51), 1, 4800, 0.0f, 3, tube_view_set<1>, tube_view_get<1>,
                       tube_filter_curve),
        fx_knob_row<M>(V::tag_high_damp_knob, CPoint(133, 51), 2, 19000, 1.0f, 3, tube_view_set<2>, tube_view_get<2>,
                       tube_filter_curve),
        fx_knob_row<M>(V::tag_output_knob, CPoint(253, 51), 3, 600, 1.0f, 1, tube_view_set<3>, tube_view_get<3>),
    };
}

} // namespace

module_fx_edit_view* tube_distortion_module_edit_view::create(const fx_view_args& args) {
    auto* tube = dynamic_cast<tube_distortion_dsp_fx_module*>(args.module);
    return tube ? new tube_distortion_module_edit_view(args, *tube) : nullptr;
}

tube_distortion_module_edit_view::tube_distortion_module_edit_view(const fx_view_args& args,
                                                                   tube_distortion_dsp_fx_module& tube)
    : module_fx_edit_view(args.base(open_height_pixels)), module(&tube) {
    const filter_view_looks looks = filter_looks_of(args);
    const auto adopt = [this](auto* c) { return add_control(c); };
    preset_menu =
        add_control(make_fx_preset_control(*this, args, "com.files.main/presets/Tube Distortion", effect_type));
    pairs.build(*this, looks, tube_view_rows(true), adopt);
    // The menu follows and writes the shape by itself.
    memory::intrusive_ptr<distortion_shape_menu_ex> shapes(
        new distortion_shape_menu_ex(engine, args.preset_context, control_address(*this, 4, 0.0f), 0));
    shape_menu = add_control(make_fx_menu_control(*this, CRect(186, 35, 240, 46), tag_shape_menu, shapes.get(), "symm"));
    pairs.build(*this, looks, tube_view_rows(false), adopt);
    update_visibility();
    update_controls();
}

void tube_distortion_module_edit_view::update_visibility() {
    pairs.set_visible(is_open());
    shape_menu->setVisible(is_open());
}

void tube_distortion_module_edit_view::update_controls() {
    bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
    pairs.update(*module);
}

void tube_distortion_module_edit_view::control_changed(platform::gui::CControl* control) {
    // The shape menu (tag 14) has written its parameter itself.
    pairs.handle(
        *module, control, [this] { update_controls(); },
        [this](int32_t index, float value) { send_parameter_change(index, value); });
}

} // namespace VST::quendel
