#include "editor/effects/rotary_module_edit_view.h"

namespace VST::quendel {

namespace {

using dsp::sampler::rotary_dsp_fx_module;
using rotary_row = fx_pair_row<rotary_dsp_fx_module>;

constexpr float rotary_rate_curve = -2.0f; // "slower 3x", as the crossover's and rates' knobs

// The panel goes through the module's parameters, as automation does.
template <int32_t Index> void rotary_set(rotary_dsp_fx_module& m, float x) {
    m.set_parameter(Index, x);
}
template <int32_t Index> double rotary_get(const rotary_dsp_fx_module& m) {
    return double(m.get_parameter(Index));
}

template <int32_t Index>
rotary_row rotary_display(int32_t tag, CRect rect, double scale, double offset, double steps,
                          float default_value, VST::Controls::string_convert format, float curve = 0.0f) {
    return fx_display_row<rotary_dsp_fx_module>(tag, rect, Index, scale, offset, steps, default_value, format,
                                                rotary_set<Index>, rotary_get<Index>, curve);
}
template <int32_t Index>
rotary_row rotary_knob(int32_t tag, CPoint corner, double steps, float default_value, double taper,
                       float curve = 0.0f) {
    return fx_knob_row<rotary_dsp_fx_module>(tag, corner, Index, steps, default_value, taper,
                                             rotary_set<Index>, rotary_get<Index>, curve);
}

} // namespace

module_fx_edit_view* rotary_module_edit_view::create(const fx_view_args& args) {
    auto* rotary = dynamic_cast<rotary_dsp_fx_module*>(args.module);
    return rotary ? new rotary_module_edit_view(args, *rotary) : nullptr;
}

rotary_module_edit_view::rotary_module_edit_view(const fx_view_args& args, rotary_dsp_fx_module& rotary)
    : fx_paired_view(args, rotary, open_height_pixels) {
    using namespace VST::Controls;
    using M = rotary_dsp_fx_module;
    constexpr float c = rotary_rate_curve;
    // 800 Hz and 0.32 Hz, where a new rotary starts.
    const float crossover_default = 700.0f / 6300.0f;
    preset_menu = add_control(
        make_fx_preset_control(*this, args, "com.files.main/presets/Rotary Speaker", effect_type));
    add_rows({
        rotary_display<0>(tag_crossover_display, CRect(6, 35, 60, 46), 6300, 100, 6300, crossover_default,
                          format_hertz, c),
        rotary_display<7>(tag_depth_display, CRect(66, 35, 120, 46), 10, 0, 100, 0.22f, format_time),
        rotary_display<1>(tag_dry_wet_display, CRect(126, 35, 180, 46), 100, 0, 1000, 1.0f,
                          format_percent_one_decimal),
        rotary_display<2>(tag_low_rate_display, CRect(6, 115, 60, 126), 10, 0, 1000, 0.032f,
                          format_hertz_two_decimals, c),
    });
    add_menu(make_tempo_menu(*this, looks, args, CRect(6, 115, 60, 126), tag_low_tempo_menu, 11,
                             default_note_position),
             fx_shown::synced);
    add_rows({rotary_display<3>(tag_high_rate_display, CRect(126, 115, 180, 126), 10, 0, 1000, 0.032f,
                                format_hertz_two_decimals, c)});
    add_menu(make_tempo_menu(*this, looks, args, CRect(126, 115, 180, 126), tag_high_tempo_menu, 12,
                             default_note_position),
             fx_shown::synced);
    add_rows({
        rotary_display<4>(tag_low_tremolo_display, CRect(66, 115, 120, 126), 100, 0, 1000, 1.0f,
                          format_percent_one_decimal),
        rotary_display<5>(tag_high_tremolo_display, CRect(186, 115, 240, 126), 100, 0, 1000, 0.5f,
                          format_percent_one_decimal),
        rotary_display<6>(tag_output_display, CRect(186, 35, 240, 46), 48, -24, 480, 0.5f, format_decibel),
        rotary_display<9>(tag_spread_display, CRect(246, 35, 300, 46), 100, 0, 1000, 0.0f,
                          format_percent_one_decimal),
        rotary_display<10>(tag_delay_display, CRect(246, 115, 300, 126), 250, 0, 2500, 0.0f, format_time),
        // The option bit itself, not through the parameter; sent as parameter 8 reads it.
        fx_sync_row<M>(
            tag_sync_button, CRect(186, 2, 242, 16), 8,
            [](M& m, float x) { m.option_flags.set_bits(M::option_sync, x == 1.0f); }, rotary_get<8>),
        rotary_knob<0>(tag_crossover_knob, CPoint(13, 51), 6300, crossover_default, 3, c),
        rotary_knob<7>(tag_depth_knob, CPoint(73, 51), 100, 0.22f, 1),
        rotary_knob<1>(tag_dry_wet_knob, CPoint(133, 51), 1000, 1.0f, 1),
        rotary_knob<2>(tag_low_rate_knob, CPoint(13, 131), 1000, 0.032f, 3, c),
        rotary_knob<3>(tag_high_rate_knob, CPoint(133, 131), 1000, 0.032f, 3, c),
        rotary_knob<4>(tag_low_tremolo_knob, CPoint(73, 131), 1000, 1.0f, 1),
        rotary_knob<5>(tag_high_tremolo_knob, CPoint(193, 131), 1000, 0.5f, 1),
        rotary_knob<6>(tag_output_knob, CPoint(193, 51), 480, 0.5f, 1),
        rotary_knob<9>(tag_spread_knob, CPoint(253, 51), 1000, 0.0f, 3),
        rotary_knob<10>(tag_delay_knob, CPoint(253, 131), 2500, 0.0f, 1),
    });
    show_when({tag_low_rate_display, tag_low_rate_knob, tag_high_rate_display, tag_high_rate_knob},
              fx_shown::free_running);
    // In the title strip: shown folded too.
    show_when({tag_sync_button}, fx_shown::always);
    finish();
}

bool rotary_module_edit_view::synced() const {
    return module->option_flags.has_bits(rotary_dsp_fx_module::option_sync);
}

} // namespace VST::quendel
