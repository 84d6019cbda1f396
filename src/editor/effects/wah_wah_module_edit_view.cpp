#include "editor/effects/wah_wah_module_edit_view.h"

#include "base/memory/intrusive_ptr.h"
#include "controls/automated_menus.h"

namespace VST::quendel {

namespace {

using dsp::sampler::wah_wah_dsp_fx_module;
using wah_row = fx_pair_row<wah_wah_dsp_fx_module>;

constexpr float wah_sensitivity_curve = 2.0f; // "faster 3x", as its knob's cube
constexpr float wah_time_curve = -2.0f;       // "slower 3x", as the times' cube roots

// The value the module reports for the parameter is what the panel shows and sends.
template <int32_t Index> double wah_get(const wah_wah_dsp_fx_module& m) {
    return double(m.get_parameter(Index));
}

std::vector<wah_row> wah_rows() {
    using V = wah_wah_module_edit_view;
    using M = wah_wah_dsp_fx_module;
    using namespace VST::Controls;
    const auto set_sensitivity = [](M& m, float x) { m.sensitivity().set_normalized(x); };
    const auto set_attack = [](M& m, float x) { m.attack().set_normalized(x); };
    const auto set_release = [](M& m, float x) { m.release().set_normalized(x); };
    const auto set_curve = [](M& m, float x) { m.curve().set_normalized(x); };
    const auto set_output = [](M& m, float x) { m.output_gain().set_normalized(x); };
    const auto set_low = [](M& m, float x) { m.low_range().set_normalized(x); };
    const auto set_high = [](M& m, float x) { m.high_range().set_normalized(x); };
    return {
        fx_display_row<M>(V::tag_sensitivity_display, CRect(6, 55, 60, 66), 0, 100, 0, 1000, 1.0f,
                          format_percent_one_decimal, set_sensitivity, wah_get<0>, wah_sensitivity_curve),
        fx_display_row<M>(V::tag_attack_display, CRect(66, 55, 120, 66), 1, 1000, 0, 1000, 0.0f, format_time,
                          set_attack, wah_get<1>, wah_time_curve),
        fx_display_row<M>(V::tag_release_display, CRect(126, 55, 180, 66), 2, 1000, 0, 1000, 1.0f,
                          format_time, set_release, wah_get<2>, wah_time_curve),
        fx_display_row<M>(V::tag_curve_display, CRect(186, 55, 240, 66), 3, 200, -100, 2000, 1.0f,
                          format_percent_one_decimal, set_curve, wah_get<3>),
        fx_display_row<M>(V::tag_output_display, CRect(246, 55, 300, 66), 4, 48, -24, 480, 0.0f,
                          format_decibel, set_output, wah_get<4>),
        fx_knob_row<M>(V::tag_sensitivity_knob, CPoint(13, 71), 0, 1000, 1.0f, 1.0 / 3.0, set_sensitivity,
                       wah_get<0>, wah_sensitivity_curve),
        fx_knob_row<M>(V::tag_attack_knob, CPoint(73, 71), 1, 39600, 0.0f, 3, set_attack, wah_get<1>,
                       wah_time_curve),
        fx_knob_row<M>(V::tag_release_knob, CPoint(133, 71), 2, 1000, 1.0f, 3, set_release, wah_get<2>,
                       wah_time_curve),
        fx_knob_row<M>(V::tag_curve_knob, CPoint(193, 71), 3, 2000, 1.0f, 1, set_curve, wah_get<3>),
        fx_knob_row<M>(V::tag_output_knob, CPoint(253, 71), 4, 480, 0.0f, 1, set_output, wah_get<4>),
        fx_display_row<M>(V::tag_low_range_display, CRect(6, 135, 60, 146), 5, 19990, 10, 19990, 0.95f,
                          format_hertz, set_low, wah_get<5>),
        fx_display_row<M>(V::tag_high_range_display, CRect(246, 135, 300, 146), 6, 19990, 10, 19990, 0.5f,
                          format_hertz, set_high, wah_get<6>),
    };
}

} // namespace

module_fx_edit_view* wah_wah_module_edit_view::create(const fx_view_args& args) {
    auto* wah = dynamic_cast<wah_wah_dsp_fx_module*>(args.module);
    return wah ? new wah_wah_module_edit_view(args, *wah) : nullptr;
}

wah_wah_module_edit_view::wah_wah_module_edit_view(const fx_view_args& args, wah_wah_dsp_fx_module& wah)
    : fx_paired_view(args, wah, open_height_pixels) {
    preset_menu =
        add_control(make_fx_preset_control(*this, args, "com.files.main/presets/wahwah", effect_type));
    // Range 1: its second item writes 1.0, which the module keeps as mode 1.
    memory::intrusive_ptr<wah_mode_ex> modes(
        new wah_mode_ex(engine, args.preset_context, control_address(*this, 7, 0.0f), 0));
    add_menu(make_fx_menu_control(*this, CRect(125, 21, 241, 35), tag_mode_menu, modes.get(), "mode",
                                  mode_menu_look, mode_menu_pressed_look));
    add_rows(wah_rows());
    show_when({tag_release_display, tag_release_knob}, fx_shown::stereo);
    finish();
}

} // namespace VST::quendel
