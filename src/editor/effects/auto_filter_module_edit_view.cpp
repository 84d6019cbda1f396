#include "editor/effects/auto_filter_module_edit_view.h"

#include "base/memory/intrusive_ptr.h"
#include "controls/automated_menus.h"

namespace VST::quendel {

namespace {

using dsp::sampler::auto_filter_dsp_fx_module;
using auto_filter_row = fx_pair_row<auto_filter_dsp_fx_module>;

constexpr float auto_filter_curve = -2.0f; // "slower 3x", as the cube-root knobs

std::vector<auto_filter_row> auto_filter_rows(bool displays) {
    using V = auto_filter_module_edit_view;
    using M = auto_filter_dsp_fx_module;
    using namespace VST::Controls;
    const auto set_frequency = [](M& m, float x) { m.set_frequency_normalized(x); };
    const auto get_frequency = [](const M& m) { return double(m.get_parameter(0)); };
    const auto set_resonance = [](M& m, float x) { m.resonance().set_normalized(x); };
    const auto get_resonance = [](const M& m) { return double(m.get_parameter(1)); };
    const auto set_depth = [](M& m, float x) { m.depth().set_normalized(x); };
    const auto get_depth = [](const M& m) { return double(m.get_parameter(2)); };
    const auto set_speed = [](M& m, float x) { m.speed().set_normalized(x); };
    const auto get_speed = [](const M& m) { return double(m.get_parameter(3)); };
    if (displays)
        return {
            fx_display_row<M>(V::tag_frequency_display, CRect(6, 55, 60, 66), 0, 19900, 100, 19900, 0.0f,
                              format_hertz, set_frequency, get_frequency, auto_filter_curve),
            fx_display_row<M>(V::tag_resonance_display, CRect(66, 55, 120, 66), 1, 100, 0, 1000, 0.0f,
                              format_percent_one_decimal, set_resonance, get_resonance),
            fx_display_row<M>(V::tag_depth_display, CRect(126, 55, 180, 66), 2, 100, 0, 1000, 1.0f,
                              format_percent_one_decimal, set_depth, get_depth),
            fx_display_row<M>(V::tag_speed_display, CRect(186, 55, 240, 66), 3, 10, 0, 1000, 0.0f,
                              format_hertz_two_decimals, set_speed, get_speed, auto_filter_curve),
            fx_knob_row<M>(V::tag_frequency_knob, CPoint(13, 71), 0, 19900, 0.0f, 3, set_frequency,
                           get_frequency, auto_filter_curve),
            fx_knob_row<M>(V::tag_resonance_knob, CPoint(73, 71), 1, 1000, 0.0f, 1, set_resonance,
                           get_resonance),
            fx_knob_row<M>(V::tag_depth_knob, CPoint(133, 71), 2, 1000, 1.0f, 1, set_depth, get_depth),
            fx_knob_row<M>(V::tag_speed_knob, CPoint(193, 71), 3, 1000, 0.0f, 3, set_speed, get_speed,
                           auto_filter_curve),
        };
    return {fx_sync_row<M>(
        V::tag_sync_button, CRect(245, 27, 301, 41), 4,
        [](M& m, float x) {
            const uint32_t flags = m.get_sync_flags();
            m.set_sync_flags(x == 1.0f ? (flags | M::sync_tempo) : (flags & ~M::sync_tempo));
        },
        [](const M& m) { return (m.get_sync_flags() & M::sync_tempo) != 0 ? 1.0 : 0.0; })};
}

} // namespace

module_fx_edit_view* auto_filter_module_edit_view::create(const fx_view_args& args) {
    auto* filter = dynamic_cast<auto_filter_dsp_fx_module*>(args.module);
    return filter ? new auto_filter_module_edit_view(args, *filter) : nullptr;
}

auto_filter_module_edit_view::auto_filter_module_edit_view(const fx_view_args& args,
                                                           auto_filter_dsp_fx_module& filter)
    : fx_paired_view(args, filter, open_height_pixels) {
    // No factory presets: the temporary folder.
    preset_menu = add_control(make_fx_preset_control(*this, args, "com.files.home/temp", effect_type));
    const std::vector<auto_filter_row> displays = auto_filter_rows(true);
    add_rows({displays[0]});
    // Plain menus over their own addresses: they write slope and note value themselves.
    memory::intrusive_ptr<x_filter_slope_menu_ex> slopes(
        new x_filter_slope_menu_ex(engine, args.preset_context, control_address(*this, 5, 0.0f), 0));
    add_menu(make_fx_menu_control(*this, CRect(154, 22, 208, 34), tag_slope_menu, slopes.get(), "lp",
                                  CPoint(348, 86), CPoint(348, 98)));
    add_rows({displays.begin() + 1, displays.end()});
    memory::intrusive_ptr<time_sync_menu> notes(new time_sync_menu(
        engine, args.preset_context, control_address(*this, 6, 0.0f), default_note_position, false));
    add_menu(make_fx_menu_control(*this, CRect(186, 55, 240, 66), tag_tempo_menu, notes.get(), "1",
                                  CPoint(335, 30), CPoint(335, 41)),
             fx_shown::synced);
    add_rows(auto_filter_rows(false));
    show_when({tag_speed_display, tag_speed_knob}, fx_shown::free_running);
    finish();
}

bool auto_filter_module_edit_view::synced() const {
    return (module->get_sync_flags() & auto_filter_dsp_fx_module::sync_tempo) != 0;
}

} // namespace VST::quendel
