#include "editor/effects/pleatra_module_edit_view.h"

#include "controls/automation_controls.h"
#include "controls/buttons.h"
#include "controls/option_menu_control.h"
#include "controls/text_edit.h"
#include "controls/xy_pad.h"
#include "editor/effects/channel_output_options.h"

namespace VST::quendel {

namespace {

using dsp::sampler::pleatra_dsp_fx_module;
using dsp::sampler::pleatra_dsp_fx_module_base;
using le_row = fx_pair_row<pleatra_dsp_fx_module_base>;

constexpr float le_fader_curve = 2.0f;  // the dry and wet faders' automation: "faster 3x"

std::vector<le_row> le_level_rows() {
    using M = pleatra_dsp_fx_module_base;
    using VST::Controls::format_decibel;
    auto dry_set = [](M& m, float x) { m.set_dry_gain_normalized(x); };
    auto dry_get = [](const M& m) { return pleatra_positions::gain_120(m.get_dry_db()); };
    auto wet_set = [](M& m, float x) { m.set_wet_gain_normalized(x); };
    auto wet_get = [](const M& m) { return pleatra_positions::gain_120(m.get_wet_db()); };
    le_row dry_bar = fx_bar_row<M>(pleatra_panel::tag_dry_fader, CRect(65, 272, 241, 286), 5, 0.0f, dry_set, dry_get);
    le_row wet_bar = fx_bar_row<M>(pleatra_panel::tag_wet_fader, CRect(65, 291, 241, 305), 6, 0.0f, wet_set, wet_get);
    dry_bar.steps = wet_bar.steps = 1200;
    return {
        fx_display_row<M>(pleatra_panel::tag_dry, CRect(246, 273, 300, 285), 5, 120, -120, 1200, 0.0f, format_decibel,
                          dry_set, dry_get, le_fader_curve),
        dry_bar,
        fx_display_row<M>(pleatra_panel::tag_wet, CRect(246, 292, 300, 304), 6, 120, -120, 1200, 0.0f, format_decibel,
                          wet_set, wet_get, le_fader_curve),
        wet_bar,
    };
}

} // namespace

module_fx_edit_view* pleatra_module_edit_view::create(const fx_view_args& args) {
    auto* reverb = dynamic_cast<pleatra_dsp_fx_module*>(args.module);
    return reverb ? new pleatra_module_edit_view(args, *reverb) : nullptr;
}

pleatra_module_edit_view::pleatra_module_edit_view(const fx_view_args& args, pleatra_dsp_fx_module& reverb)
    : pleatra_panel(args, reverb), module(&reverb) {
    using M = pleatra_dsp_fx_module_base;
    add_control(make_fx_preset_control(*this, args, "com.files.main/presets/pleatra le", effect_type));
    add_impulse_menu(CRect(65, 21, 241, 35),
                     new ir_pleatra_le_model_menu(settings, pools, args.preset_context, args.sampler, module, this));
    add_rows({fx_display_row<M>(
        tag_pre_delay, CRect(6, 55, 60, 66), 0, 600, -300, 6000, 0.5f, VST::Controls::format_time,
        [](M& m, float x) { m.edit_shape_normalized(M::shape_value::pre_delay, x); },
        [](const M& m) { return pleatra_positions::pre_delay(m, -300.0, 300.0); })});
    add_rows(shape_rows());
    add_rows(le_level_rows());
    page_button = add_switch(CRect(245, 21, 301, 35), tag_page, page_look, 14);
    auto* display = new pleatra_wave_display(
        CRect(6, 72, 300, 170), this, args.background, CPoint(6, 72), reverb,
        colour_or(args.colour_values[0], CColor{240, 180, 60, 255}),
        colour_or(args.colour_values[1], CColor{86, 184, 112, 255}),
        colour_or(args.colour_values[2], CColor{216, 221, 227, 255}), CColor{58, 68, 80, 255});
    add_display_pad_eq_and_output(display, args.background);
    add_file_lines(CRect(6, 170, 60, 184), CRect(60, 170, 299, 184));
    add_channel_menu(CRect(118, 2, 242, 16),
                     new pleatra_le_channels_options(args.sampler, this, args.preset_context, module));
    add_info_lines();
    info_button = add_switch(CRect(5, 21, 61, 35), tag_info, info_look, 14);
    // 1 Hz below 1000 Hz, then tens: the step counts from the display's own offset.
    set_frequency_steps({tag_hi_cut}, 200.0);
    set_frequency_steps({51, 54, 57, 59}, 20.0);
    update_visibility();
    update_controls();
    update_wave_display();
}

void pleatra_module_edit_view::update_controls() { update_shared_controls(); }

void pleatra_module_edit_view::update_visibility() {
    hide_all();
    if (!is_open()) return;
    show({tag_impulse_menu, tag_page, tag_info}, true);
    if (position_page()) {
        show({tag_positioning, tag_output, tag_output_fader}, true);
        pad->setVisible(positioning());
    } else if (info_page()) {
        show_info_lines(true);
    } else {
        show({tag_pre_delay, tag_size, tag_tail, tag_tail_curve, tag_hi_cut, tag_dry, tag_dry_fader, tag_wet,
              tag_wet_fader, tag_output, tag_output_fader, tag_length, tag_format},
             true);
        wave->setVisible(true);
        show_eq(true);
    }
    setDirty(true);
}

void pleatra_module_edit_view::control_changed(platform::gui::CControl* control) { shared_control_changed(control); }

void pleatra_module_edit_view::after_impulse_loaded() {
    update_wave_display();
    update_controls();
    update_visibility();
    setDirty(true);
}

} // namespace VST::quendel
