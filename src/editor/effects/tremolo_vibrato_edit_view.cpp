#include "editor/effects/tremolo_vibrato_edit_view.h"

namespace VST::quendel {

namespace {

using dsp::sampler::tremolo_vibrato_dsp_fx_module;
using dsp::sampler::tremolo_vibrato_settings;
using tremolo_vibrato_row = fx_pair_row<tremolo_vibrato_dsp_fx_module>;

constexpr float tremolo_vibrato_rate_curve = -2.0f; // "slower 3x", as the rate's knob

std::vector<tremolo_vibrato_row> tremolo_vibrato_rows(bool displays) {
    using V = tremolo_vibrato_edit_view;
    using M = tremolo_vibrato_dsp_fx_module;
    using namespace VST::Controls;
    const auto set_intensity = [](M& m, float x) { m.settings().intensity.set_normalized(x); };
    const auto get_intensity = [](const M& m) { return double(m.settings().intensity.get_normalized()); };
    const auto set_rate = [](M& m, float x) { m.settings().frequency.set_normalized(x); };
    const auto get_rate = [](const M& m) { return double(m.settings().frequency.get_normalized()); };
    const auto set_spread = [](M& m, float x) { m.settings().spread.set_normalized(x); };
    const auto get_spread = [](const M& m) { return double(m.settings().spread.get_normalized()); };
    // 52.4 % and 8 Hz, where the panel's controls reset to.
    const float intensity_default = 0.5238095f;
    if (displays)
        return {
            fx_display_row<M>(V::tag_intensity_display, CRect(6, 35, 60, 46), 0, 100, 0, 1000,
                              intensity_default, format_percent_one_decimal, set_intensity, get_intensity),
            fx_display_row<M>(V::tag_frequency_display, CRect(66, 35, 120, 46), 1, 10, 0, 1000, 0.8f,
                              format_hertz_two_decimals, set_rate, get_rate, tremolo_vibrato_rate_curve),
        };
    return {
        fx_display_row<M>(V::tag_spread_display, CRect(186, 35, 240, 46), 2, 100, 0, 1000, 1.0f,
                          format_percent_one_decimal, set_spread, get_spread),
        fx_sync_row<M>(
            V::tag_sync_button, CRect(245, 64, 301, 78), 3,
            [](M& m, float x) {
                m.settings().sync_flags.set_bits(tremolo_vibrato_settings::sync_tempo, x == 1.0f);
            },
            [](const M& m) {
                return m.settings().sync_flags.has_bits(tremolo_vibrato_settings::sync_tempo) ? 1.0 : 0.0;
            }),
        fx_knob_row<M>(V::tag_intensity_knob, CPoint(13, 51), 0, 1000, intensity_default, 1, set_intensity,
                       get_intensity),
        fx_knob_row<M>(V::tag_spread_knob, CPoint(193, 51), 2, 1000, 1.0f, 1, set_spread, get_spread),
        fx_knob_row<M>(V::tag_frequency_knob, CPoint(73, 51), 1, 1000, 0.8f, 3, set_rate, get_rate,
                       tremolo_vibrato_rate_curve),
    };
}

} // namespace

tremolo_vibrato_edit_view::tremolo_vibrato_edit_view(const fx_view_args& args,
                                                     tremolo_vibrato_dsp_fx_module& effect, int32_t category)
    : fx_paired_view(args, effect, open_height_pixels) {
    preset_menu = add_control(make_fx_preset_control(*this, args, "com.files.home/temp", category));
    add_rows(tremolo_vibrato_rows(true));
    // Both menus read and write "speed": each shows the other's choice when it next reads it.
    add_menu(
        make_tempo_menu(*this, looks, args, CRect(66, 35, 120, 46), tag_tempo_menu, 4, default_note_position),
        fx_shown::synced);
    add_menu(make_tempo_menu(*this, looks, args, CRect(126, 35, 180, 46), tag_second_tempo_menu, 4,
                             default_note_position));
    add_rows(tremolo_vibrato_rows(false));
    show_when({tag_frequency_display, tag_frequency_knob}, fx_shown::free_running);
    finish();
}

bool tremolo_vibrato_edit_view::synced() const {
    return module->settings().sync_flags.has_bits(tremolo_vibrato_settings::sync_tempo);
}

} // namespace VST::quendel
