#include "editor/effects/echo_module_edit_view.h"

#include "base/memory/intrusive_ptr.h"
#include "controls/automated_menus.h"

namespace VST::quendel {

namespace {

using dsp::sampler::echo_dsp_fx_module;
using echo_row = fx_pair_row<echo_dsp_fx_module>;

constexpr float echo_slow_curve = -2.0f; // "slower 3x"

// Each edit raises the recompute flag, so the next block takes it over.
void echo_set_delay(echo_dsp_fx_module& m, float x) {
    m.set_parameter(0, x);
    m.set_option(1);
}
void echo_set_echos(echo_dsp_fx_module& m, float x) {
    m.set_echos_normalized(x);
    m.set_option(1);
}
void echo_set_de_pan(echo_dsp_fx_module& m, float x) {
    m.set_de_pan_normalized(x);
    m.set_option(1);
}
void echo_set_hf_damp(echo_dsp_fx_module& m, float x) {
    m.set_hf_damp_normalized(x);
    m.set_option(1);
}
void echo_set_mix(echo_dsp_fx_module& m, float x) {
    m.set_dry_wet_mix_normalized(x);
    m.set_option(1);
}
void echo_set_sync(echo_dsp_fx_module& m, float x) {
    const uint32_t s = m.get_sync();
    m.set_sync(x == 1.0f ? (s | echo_dsp_fx_module::sync_on) : (s & ~echo_dsp_fx_module::sync_on));
    m.set_option(1);
}
double echo_delay(const echo_dsp_fx_module& m) { return (double(m.get_delay_ms()) - 1.0) / 4999.0; }
double echo_echos(const echo_dsp_fx_module& m) { return double(m.get_echos() - 1) * 0.2; }
double echo_de_pan(const echo_dsp_fx_module& m) { return double(m.get_de_pan()) * 0.01; }
double echo_hf_damp(const echo_dsp_fx_module& m) { return (double(m.get_hf_damp()) - 1000.0) / 19000.0; }
double echo_mix(const echo_dsp_fx_module& m) { return double(m.get_mix()) * 0.01; }
double echo_sync(const echo_dsp_fx_module& m) { return (m.get_sync() & echo_dsp_fx_module::sync_on) != 0 ? 1.0 : 0.0; }

std::vector<echo_row> echo_rows(int part) {
    using namespace VST::Controls;
    using M = echo_dsp_fx_module;
    constexpr float delay_default = 499.0f / 4999.0f; // 500 ms
    if (part == 0)
        return {fx_display_row<M>(echo_module_edit_view::tag_delay_display, CRect(66, 35, 120, 46), 0, 4999, 1, 49990,
                                  delay_default, format_time, echo_set_delay, echo_delay, echo_slow_curve)};
    echo_row echos = fx_display_row<M>(echo_module_edit_view::tag_echos_display, CRect(126, 35, 180, 46), 1, 5, 1, 5,
                                       0.4f, format_integer, echo_set_echos, echo_echos);
    echos.coarse_steps = 1;
    return {
        echos,
        fx_display_row<M>(echo_module_edit_view::tag_de_pan_display, CRect(186, 35, 240, 46), 2, 100, 0, 1000, 0.0f,
                          format_percent_one_decimal, echo_set_de_pan, echo_de_pan),
        fx_display_row<M>(echo_module_edit_view::tag_hf_damp_display, CRect(246, 35, 300, 46), 3, 19000, 1000, 19000,
                          1.0f, format_hertz, echo_set_hf_damp, echo_hf_damp, echo_slow_curve),
        fx_display_row<M>(echo_module_edit_view::tag_mix_display, CRect(246, 102, 300, 114), 4, 100, 0, 1000, 0.3f,
                          format_percent_one_decimal, echo_set_mix, echo_mix),
        fx_sync_row<M>(echo_module_edit_view::tag_sync_button, CRect(5, 64, 61, 78), 5, echo_set_sync, echo_sync),
        fx_knob_row<M>(echo_module_edit_view::tag_delay_knob, CPoint(73, 51), 0, 49990, delay_default, 3,
                       echo_set_delay, echo_delay, echo_slow_curve),
        fx_knob_row<M>(echo_module_edit_view::tag_echos_knob, CPoint(133, 51), 1, 5, 0.4f, 1, echo_set_echos,
                       echo_echos),
        fx_knob_row<M>(echo_module_edit_view::tag_de_pan_knob, CPoint(193, 51), 2, 1000, 0.0f, 1, echo_set_de_pan,
                       echo_de_pan),
        fx_knob_row<M>(echo_module_edit_view::tag_hf_damp_knob, CPoint(253, 51), 3, 19000, 1.0f, 3, echo_set_hf_damp,
                       echo_hf_damp, echo_slow_curve),
        fx_bar_row<M>(echo_module_edit_view::tag_mix_bar, CRect(65, 101, 241, 115), 4, 0.3f, echo_set_mix, echo_mix),
    };
}

} // namespace

module_fx_edit_view* echo_module_edit_view::create(const fx_view_args& args) {
    auto* echo = dynamic_cast<echo_dsp_fx_module*>(args.module);
    return echo ? new echo_module_edit_view(args, *echo) : nullptr;
}

echo_module_edit_view::echo_module_edit_view(const fx_view_args& args, echo_dsp_fx_module& echo)
    : fx_paired_view(args, echo, open_height_pixels) {
    preset_menu = add_control(make_fx_preset_control(*this, args, "com.files.main/presets/Echo", effect_type));
    // A plain control over the type menu, which writes parameter 7 itself.
    memory::intrusive_ptr<echo_variation_menu_ex> types(
        new echo_variation_menu_ex(engine, args.preset_context, control_address(*this, 7, 0.0f), 0));
    add_menu(make_fx_menu_control(*this, CRect(6, 35, 60, 46), tag_type_menu, types.get(), "Ramp Up"));
    add_rows(echo_rows(0));
    add_menu(make_tempo_menu(*this, looks, args, CRect(66, 35, 120, 46), tag_tempo_menu, 6, default_note_position),
             fx_shown::synced);
    add_rows(echo_rows(1));
    show_when({tag_delay_display, tag_delay_knob}, fx_shown::free_running);
    show_when({tag_de_pan_display, tag_de_pan_knob}, fx_shown::stereo);
    finish();
}

bool echo_module_edit_view::synced() const { return (module->get_sync() & echo_dsp_fx_module::sync_on) != 0; }

} // namespace VST::quendel
