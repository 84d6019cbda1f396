#include "editor/effects/dual_distortion_module_edit_view.h"

#include "controls/automation_controls.h"
#include "controls/option_menu_control.h"

namespace VST::quendel {

namespace {

using dsp::sampler::dual_distortion_dsp_fx_module;
using dual_row = fx_pair_row<dual_distortion_dsp_fx_module>;

constexpr float dual_breakpoint_curve = -1.0f; // "slower 2x", as the knob's square
// 5000 Hz, where a new dual distortion starts.
constexpr float dual_breakpoint_default = 4980.0f / 19980.0f;

// Each parameter through the module's own formula, read back as the module answers it.
template <int32_t Index>
void dual_view_set(dual_distortion_dsp_fx_module& m, float x) {
    m.apply_parameter(Index, x);
}
template <int32_t Index>
double dual_view_get(const dual_distortion_dsp_fx_module& m) {
    return double(m.get_parameter(Index));
}

std::vector<dual_row> dual_view_rows() {
    using V = dual_distortion_module_edit_view;
    using M = dual_distortion_dsp_fx_module;
    using VST::Controls::format_decibel;
    return {
        fx_display_row<M>(V::tag_breakpoint_display, CRect(6, 35, 60, 46), 0, 19980, 20, 19980,
                          dual_breakpoint_default, VST::Controls::format_hertz, dual_view_set<0>, dual_view_get<0>,
                          dual_breakpoint_curve),
        fx_display_row<M>(V::tag_drive_a_display, CRect(66, 35, 120, 46), 1, 48, -24, 480, 0.5f, format_decibel,
                          dual_view_set<1>, dual_view_get<1>),
        fx_display_row<M>(V::tag_drive_b_display, CRect(126, 35, 180, 46), 2, 48, -24, 480, 0.5f, format_decibel,
                          dual_view_set<2>, dual_view_get<2>),
        fx_display_row<M>(V::tag_hi_tone_display, CRect(186, 35, 240, 46), 3, 24, -12, 240, 0.5f, format_decibel,
                          dual_view_set<3>, dual_view_get<3>),
        fx_display_row<M>(V::tag_output_display, CRect(246, 35, 300, 46), 4, 48, -24, 480, 0.5f, format_decibel,
                          dual_view_set<4>, dual_view_get<4>),
        fx_knob_row<M>(V::tag_breakpoint_knob, CPoint(13, 51), 0, 19980, dual_breakpoint_default, 2, dual_view_set<0>,
                       dual_view_get<0>, dual_breakpoint_curve),
        fx_knob_row<M>(V::tag_drive_a_knob, CPoint(73, 51), 1, 480, 0.5f, 1, dual_view_set<1>, dual_view_get<1>),
        fx_knob_row<M>(V::tag_drive_b_knob, CPoint(133, 51), 2, 480, 0.5f, 1, dual_view_set<2>, dual_view_get<2>),
        fx_knob_row<M>(V::tag_hi_tone_knob, CPoint(193, 51), 3, 240, 0.5f, 1, dual_view_set<3>, dual_view_get<3>),
        fx_knob_row<M>(V::tag_output_knob, CPoint(253, 51), 4, 480, 0.5f, 1, dual_view_set<4>, dual_view_get<4>),
    };
}

} // namespace

module_fx_edit_view* dual_distortion_module_edit_view::create(const fx_view_args& args) {
    auto* dual = dynamic_cast<dual_distortion_dsp_fx_module*>(args.module);
    return dual ? new dual_distortion_module_edit_view(args, *dual) : nullptr;
}

dual_distortion_module_edit_view::dual_distortion_module_edit_view(const fx_view_args& args,
                                                                   dual_distortion_dsp_fx_module& dual)
    : module_fx_edit_view(args.base(open_height_pixels)), module(&dual) {
    preset_menu =
        add_control(make_fx_preset_control(*this, args, "com.files.main/presets/dual distortion", effect_type));
    pairs.build(*this, filter_looks_of(args), dual_view_rows(), [this](auto* c) { return add_control(c); });
    update_visibility();
    update_controls();
}

void dual_distortion_module_edit_view::update_controls() {
    bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
    pairs.update(*module);
}

void dual_distortion_module_edit_view::control_changed(platform::gui::CControl* control) {
    pairs.handle(
        *module, control, [this] { update_controls(); },
        [this](int32_t index, float value) { send_parameter_change(index, value); });
}

} // namespace VST::quendel
