#include "editor/effects/phaser_module_edit_view.h"

namespace VST::quendel {

namespace {

using dsp::sampler::phaser_dsp_fx_module;
using phaser_row = fx_pair_row<phaser_dsp_fx_module>;

constexpr float phaser_rate_curve = -2.0f; // "slower 3x", as the rate's knob

std::vector<phaser_row> phaser_rows(bool top) {
    using V = phaser_module_edit_view;
    using M = phaser_dsp_fx_module;
    using namespace VST::Controls;
    const auto set_sync = [](M& m, float x) { m.option_word.set_bits(M::option_sync, x == 1.0f); };
    const auto get_sync = [](const M& m) { return m.option_word.has_bits(M::option_sync) ? 1.0 : 0.0; };
    const auto set_rate = [](M& m, float x) { m.frequency.set_normalized(x); };
    const auto get_rate = [](const M& m) { return double(m.frequency.get_normalized()); };
    const auto set_start = [](M& m, float x) { m.set_start_frequency_normalized(x); };
    const auto get_start = [](const M& m) { return double(m.start_frequency.get_normalized()); };
    const auto set_range = [](M& m, float x) { m.set_range_normalized(x); };
    const auto get_range = [](const M& m) { return double(m.range.get_normalized()); };
    const auto set_feedback = [](M& m, float x) { m.set_feedback_normalized(x); };
    const auto get_feedback = [](const M& m) { return double(m.feedback.get_normalized()); };
    const auto set_spread = [](M& m, float x) { m.spread.set_normalized(x); };
    const auto get_spread = [](const M& m) { return double(m.spread.get_normalized()); };
    const auto set_mix = [](M& m, float x) { m.set_dry_wet_normalized(x); };
    const auto get_mix = [](const M& m) { return double(m.dry_wet.get_normalized()); };
    if (top)
        return {
            fx_sync_row<M>(V::tag_sync_button, CRect(245, 101, 301, 115), 6, set_sync, get_sync),
            fx_display_row<M>(V::tag_frequency_display, CRect(6, 35, 60, 46), 0, 10, 0, 1000, 0.2f,
                              format_hertz_two_decimals, set_rate, get_rate, phaser_rate_curve),
            fx_display_row<M>(V::tag_start_display, CRect(66, 35, 120, 46), 1, 100, 0, 1000, 1.0f,
                              format_percent_one_decimal, set_start, get_start),
            fx_display_row<M>(V::tag_range_display, CRect(126, 35, 180, 46), 2, 100, 0, 1000, 0.5f,
                              format_percent_one_decimal, set_range, get_range),
            fx_display_row<M>(V::tag_feedback_display, CRect(186, 35, 240, 46), 3, 100, 0, 1000, 1.0f,
                              format_percent_one_decimal, set_feedback, get_feedback),
            fx_display_row<M>(V::tag_spread_display, CRect(246, 35, 300, 46), 4, 100, 0, 1000, 1.0f,
                              format_percent_one_decimal, set_spread, get_spread),
            fx_display_row<M>(V::tag_dry_wet_display, CRect(186, 102, 240, 114), 5, 100, 0, 1000, 0.5f,
                              format_percent_one_decimal, set_mix, get_mix),
        };
    return {
        fx_knob_row<M>(V::tag_frequency_knob, CPoint(13, 51), 0, 1000, 0.2f, 3, set_rate, get_rate,
                       phaser_rate_curve),
        fx_knob_row<M>(V::tag_start_knob, CPoint(73, 51), 1, 1000, 1.0f, 1, set_start, get_start),
        fx_knob_row<M>(V::tag_range_knob, CPoint(133, 51), 2, 1000, 0.5f, 1, set_range, get_range),
        fx_knob_row<M>(V::tag_feedback_knob, CPoint(193, 51), 3, 1000, 1.0f, 1, set_feedback, get_feedback),
        fx_knob_row<M>(V::tag_spread_knob, CPoint(253, 51), 4, 1000, 1.0f, 1, set_spread, get_spread),
        fx_bar_row<M>(V::tag_dry_wet_bar, CRect(65, 101, 181, 115), 5, 0.5f, set_mix, get_mix),
    };
}

} // namespace

module_fx_edit_view* phaser_module_edit_view::create(const fx_view_args& args) {
    auto* phaser = dynamic_cast<phaser_dsp_fx_module*>(args.module);
    return phaser ? new phaser_module_edit_view(args, *phaser) : nullptr;
}

phaser_module_edit_view::phaser_module_edit_view(const fx_view_args& args, phaser_dsp_fx_module& phaser)
    : fx_paired_view(args, phaser, open_height_pixels) {
    preset_menu =
        add_control(make_fx_preset_control(*this, args, "com.files.main/presets/Phaser", effect_type));
    add_rows(phaser_rows(true));
    add_menu(
        make_tempo_menu(*this, looks, args, CRect(6, 35, 60, 46), tag_tempo_menu, 7, default_note_position),
        fx_shown::synced);
    add_rows(phaser_rows(false));
    show_when({tag_frequency_display, tag_frequency_knob}, fx_shown::free_running);
    show_when({tag_spread_display, tag_spread_knob}, fx_shown::stereo);
    finish();
}

bool phaser_module_edit_view::synced() const {
    return module->option_word.has_bits(phaser_dsp_fx_module::option_sync);
}

} // namespace VST::quendel
