#include "editor/effects/lofi_module_edit_view.h"

#include "base/memory/intrusive_ptr.h"
#include "controls/automated_menus.h"
#include "controls/automation_controls.h"
#include "controls/option_menu_control.h"

namespace VST::quendel {

namespace {

using dsp::sampler::lofi_dsp_fx_module;
using lofi_row = fx_pair_row<lofi_dsp_fx_module>;

constexpr float lofi_filter_curve = -2.0f; // "slower 3x", as the knobs' cube

double lofi_view_low_pass(const lofi_dsp_fx_module& m) { return (double(m.get_settings().low_pass) - 10.0) / 19990.0; }
double lofi_view_hi_pass(const lofi_dsp_fx_module& m) { return (double(m.get_settings().hi_pass) - 10.0) / 19990.0; }

std::vector<lofi_row> lofi_view_rows() {
    using V = lofi_module_edit_view;
    using namespace VST::Controls;
    using M = lofi_dsp_fx_module;
    const auto set_gain = [](M& m, float x) { m.set_output_gain_normalized(x); };
    const auto gain = [](const M& m) { return (double(m.get_settings().output_gain) + 24.0) / 48.0; };
    const auto set_dust = [](M& m, float x) { m.set_dust_normalized(x); };
    const auto dust = [](const M& m) { return (double(m.get_settings().dust) + 60.0) / 60.0; };
    const auto set_clicks = [](M& m, float x) { m.set_clicks_normalized(x); };
    const auto clicks = [](const M& m) { return double(m.get_settings().clicks) * 0.01; };
    const auto set_noise = [](M& m, float x) { m.set_noise_normalized(x); };
    const auto noise = [](const M& m) { return (double(m.get_settings().noise) + 120.0) / 114.0; };
    const auto set_low = [](M& m, float x) { m.set_low_pass_normalized(x); };
    const auto set_hi = [](M& m, float x) { m.set_hi_pass_normalized(x); };
    const auto set_clicks_volume = [](M& m, float x) { m.set_clicks_volume_normalized(x); };
    const auto clicks_volume = [](const M& m) { return (double(m.get_settings().clicks_volume) + 60.0) / 60.0; };
    return {
        fx_display_row<M>(V::tag_output_gain, CRect(246, 75, 300, 86), 0, 48, -24, 480, 0.5f, format_decibel, set_gain,
                          gain),
        fx_display_row<M>(V::tag_dust, CRect(66, 35, 120, 46), 1, 60, -60, 600, 0.0f, format_decibel_off_at_60,
                          set_dust, dust),
        fx_display_row<M>(V::tag_clicks, CRect(126, 35, 180, 46), 2, 100, 0, 1000, 0.0f, format_percent_or_off,
                          set_clicks, clicks),
        fx_display_row<M>(V::tag_noise, CRect(246, 35, 300, 46), 3, 114, -120, 1140, 0.0f, format_decibel_off_at_120,
                          set_noise, noise),
        fx_display_row<M>(V::tag_low_pass_display, CRect(66, 75, 120, 86), 4, 19990, 10, 19990, 1.0f, format_hertz,
                          set_low, lofi_view_low_pass, lofi_filter_curve),
        fx_display_row<M>(V::tag_hi_pass_display, CRect(126, 75, 180, 86), 5, 19990, 10, 19990, 0.0f, format_hertz,
                          set_hi, lofi_view_hi_pass, lofi_filter_curve),
        fx_display_row<M>(V::tag_clicks_volume, CRect(186, 35, 240, 46), 6, 60, -60, 600, 1.0f,
                          format_decibel_off_at_60, set_clicks_volume, clicks_volume),
        fx_knob_row<M>(V::tag_low_pass_knob, CPoint(19, 54), 4, 19990, 1.0f, 3, set_low, lofi_view_low_pass,
                       lofi_filter_curve),
        fx_knob_row<M>(V::tag_hi_pass_knob, CPoint(187, 54), 5, 19990, 0.0f, 3, set_hi, lofi_view_hi_pass,
                       lofi_filter_curve),
    };
}

} // namespace

module_fx_edit_view* lofi_module_edit_view::create(const fx_view_args& args) {
    auto* lofi = dynamic_cast<lofi_dsp_fx_module*>(args.module);
    return lofi ? new lofi_module_edit_view(args, *lofi) : nullptr;
}

lofi_module_edit_view::lofi_module_edit_view(const fx_view_args& args, lofi_dsp_fx_module& lofi)
    : module_fx_edit_view(args.base(open_height_pixels)), module(&lofi) {
    preset_menu = add_control(make_fx_preset_control(*this, args, "com.files.main/presets/vinylizer", effect_type));
    pairs.build(*this, filter_looks_of(args), lofi_view_rows(), [this](auto* c) { return add_control(c); });
    // The menu follows and writes its parameter by itself; the control only shows it.
    memory::intrusive_ptr<lofi_vinyl_menu_ex> models(
        new lofi_vinyl_menu_ex(engine, args.preset_context, control_address(*this, 7, 0.0f), 0));
    model_menu = add_control(make_fx_menu_control(*this, CRect(6, 35, 60, 46), tag_model_menu, models.get(), "off"));
    update_visibility();
    update_controls();
}

void lofi_module_edit_view::update_visibility() {
    pairs.set_visible(is_open());
    model_menu->setVisible(is_open());
}

void lofi_module_edit_view::update_controls() {
    bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
    pairs.update(*module);
}

void lofi_module_edit_view::control_changed(platform::gui::CControl* control) {
    if (pairs.handle(
            *module, control, [this] { update_controls(); },
            [this](int32_t index, float value) { send_parameter_change(index, value); }))
        return;
    // Tag 13: the menu wrote the model through its own address.
    if (control->getTag() == tag_model_menu) update_controls();
}

} // namespace VST::quendel
