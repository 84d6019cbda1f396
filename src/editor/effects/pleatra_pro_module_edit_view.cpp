#include "editor/effects/pleatra_pro_module_edit_view.h"

#include "base/memory/intrusive_ptr.h"
#include "base/platform/dialogs.h"
#include "controls/automation_controls.h"
#include "controls/buttons.h"
#include "controls/option_menu_control.h"
#include "controls/text_edit.h"
#include "controls/value_steps.h"
#include "controls/xy_pad.h"
#include "editor/effects/channel_output_options.h"
#include "editor/effects/pleatra_pro_presets_menu.h"
#include "editor/menus/preset_kick_buttons.h"
#include "editor/menus/preset_target.h"
#include "engine/sampler_engine.h"

namespace VST::quendel {

namespace {

using dsp::sampler::pleatra_dsp_fx_module_base;
using dsp::sampler::pleatra_pro_dsp_fx_module;
using pro_base_row = fx_pair_row<pleatra_dsp_fx_module_base>;
using pro_row = fx_pair_row<pleatra_pro_dsp_fx_module>;

constexpr CPoint pro_reverse_look{372, 1330};
constexpr CPoint pro_cross_look{422, 1330};
constexpr CPoint pro_pitch_time_look{340, 1424};
constexpr CPoint pro_sync_look{388, 1424};
constexpr CPoint pro_analyse_look{421, 1424};
constexpr CPoint pro_previous_look{480, 1330};
constexpr CPoint pro_next_look{488, 1330};
constexpr uint32_t pro_automated_switch_style = 0x40000000;
// Pre delay in tenths of a millisecond from -9000 ms: the step bands count from 0 ms.
constexpr double pro_pre_delay_step_offset = -90000.0;

// The presets step through the chain, under its lock, as the preset menu loads them.
class pleatra_pro_step_button : public small_presets_kick_button_ex {
public:
    pleatra_pro_step_button(sampler_engine& e, dsp::sampler::dsp_fx_chain& chain_, pleatra_pro_dsp_fx_module& m,
                            VST::Controls::CVSTControlListener* to, int32_t forward, const CRect& size, int32_t tag,
                            CBitmap* background, const CPoint& look)
        : small_presets_kick_button_ex(e, m, to, pleatra_pro_module_edit_view::preset_folder, forward, size, tag, 11,
                                       background, nullptr, look),
          chain(chain_), module_id(m.get_id()) {}

    preset_target_ptr get_target() override {
        return chain_target(nullptr, 0, &chain, module_id,
                            effects_context_of(engine.get_services().host, engine.get_services().pools));
    }

private:
    dsp::sampler::dsp_fx_chain& chain;
    int32_t module_id;
};

std::vector<pro_base_row> pro_level_rows() {
    using M = pleatra_dsp_fx_module_base;
    using VST::Controls::format_decibel;
    return {
        fx_display_row<M>(
            pleatra_panel::tag_dry, CRect(42, 273, 96, 285), 5, 120, -120, 1200, 0.0f, format_decibel,
            [](M& m, float x) { m.set_dry_gain_normalized(x); },
            [](const M& m) { return pleatra_positions::gain_120(m.get_dry_db()); }),
        fx_display_row<M>(
            pleatra_panel::tag_wet, CRect(139, 273, 193, 285), 6, 120, -120, 1200, 0.0f, format_decibel,
            [](M& m, float x) { m.set_wet_gain_normalized(x); },
            [](const M& m) { return pleatra_positions::gain_120(m.get_wet_db()); }),
    };
}

std::vector<pro_row> pro_tempo_rows() {
    using M = pleatra_pro_dsp_fx_module;
    using T = pleatra_pro_module_edit_view;
    pro_row pitch = fx_display_row<M>(
        T::tag_pitch, CRect(246, 273, 300, 285), 18, 120, -60, 12000, 0.5f, VST::Controls::format_semitones_fine,
        [](M& m, float x) { m.edit_pitch_normalized(x); },
        [](const M& m) { return (double(m.get_pitch()) + 60.0) / 120.0; });
    pitch.coarse_steps = 100;
    pro_row bpm = fx_display_row<M>(
        T::tag_original_bpm, CRect(246, 292, 300, 304), 20, 999, 0, 999000, 0.0f,
        VST::Controls::format_three_decimals_or_undefined, [](M& m, float x) { m.edit_original_bpm_normalized(x); },
        [](const M& m) { return double(m.get_original_bpm()) / 999.0; });
    bpm.coarse_steps = 1000;
    return {
        pitch,
        fx_display_row<M>(
            T::tag_tempo, CRect(102, 292, 157, 304), 19, 800, 0, 8000, 0.125f,
            VST::Controls::format_percent_one_decimal, [](M& m, float x) { m.edit_tempo_normalized(x); },
            [](const M& m) { return double(m.get_tempo()) * 0.00125; }),
        bpm,
    };
}

} // namespace

module_fx_edit_view* pleatra_pro_module_edit_view::create(const fx_view_args& args) {
    auto* reverb = dynamic_cast<pleatra_pro_dsp_fx_module*>(args.module);
    return reverb ? new pleatra_pro_module_edit_view(args, *reverb) : nullptr;
}

pleatra_pro_module_edit_view::pleatra_pro_module_edit_view(const fx_view_args& args, pleatra_pro_dsp_fx_module& reverb)
    : pleatra_panel(args, reverb), module(&reverb) {
    using M = pleatra_dsp_fx_module_base;
    memory::intrusive_ptr<pleatra_pro_presets_menu_ex> presets;
    if (args.sampler && args.chain)
        presets = new pleatra_pro_presets_menu_ex(*args.sampler, *args.chain, reverb, this, args.preset_context);
    add_control(make_preset_control(*this, presets.get()));
    add_impulse_menu(CRect(65, 21, 241, 35),
                     new ir_pleatra_pro_model_menu(settings, pools, args.preset_context, args.sampler, module, this));
    add_rows({fx_display_row<M>(
        tag_pre_delay, CRect(6, 55, 60, 66), 0, 9300, -9000, 93000, 9000.0f / 9300.0f, VST::Controls::format_time,
        [](M& m, float x) { m.edit_shape_normalized(M::shape_value::pre_delay, x); },
        [](const M& m) { return pleatra_positions::pre_delay(m, -9000.0, 300.0); })});
    add_rows(shape_rows());
    add_rows(pro_level_rows());
    page_button = add_switch(CRect(245, 21, 301, 35), tag_page, page_look, 14);
    auto* display = new pleatra_pro_wave_display(
        CRect(6, 72, 300, 170), this, args.background, CPoint(6, 72), reverb,
        colour_or(args.colour_values[0], CColor{240, 180, 60, 255}),
        colour_or(args.colour_values[1], CColor{86, 184, 112, 255}),
        colour_or(args.colour_values[2], CColor{216, 221, 227, 255}), CColor{58, 68, 80, 255});
    add_display_pad_eq_and_output(display, args.background);
    add_file_lines(CRect(6, 170, 60, 184), CRect(60, 170, 200, 184));
    cross_channel_switch = add_switch(CRect(252, 171, 300, 184), tag_cross_channel, pro_cross_look, 13);
    add_control(new automation_on_off_button(
        CRect(202, 171, 250, 184), this, tag_reverse, get_engine(), VST::Controls::menu_ref(get_automation_menu()),
        CPoint(), control_address(*this, 22, 0.0f), get_header_bitmap(), nullptr, pro_automated_switch_style,
        pro_reverse_look, 13, true, get_menu_flag() != 0, false));
    add_channel_menu(CRect(108, 2, 232, 16),
                     new pleatra_pro_channels_options(args.sampler, this, args.preset_context, module));
    add_info_lines();
    pro_pairs.build(*this, looks, pro_tempo_rows(), [this](auto* c) { return add_control(c); });
    pitch_time_switch = add_switch(CRect(5, 291, 51, 305), tag_pitch_time, pro_pitch_time_look, 14);
    pitch_time_switch->setDefaultValue(1.0f);
    add_control(new automation_on_off_button(
        CRect(163, 291, 194, 305), this, tag_sync, get_engine(), VST::Controls::menu_ref(get_automation_menu()),
        CPoint(), control_address(*this, 21, 0.0f), get_header_bitmap(), nullptr, pro_automated_switch_style,
        pro_sync_look, 14, true, get_menu_flag() != 0, false));
    if (args.sampler && args.chain) {
        step_buttons.push_back(add_control(new pleatra_pro_step_button(*args.sampler, *args.chain, reverb, this, 0,
                                                                       CRect(239, 4, 246, 15), tag_previous_preset,
                                                                       get_header_bitmap(), pro_previous_look)));
        step_buttons.push_back(add_control(new pleatra_pro_step_button(*args.sampler, *args.chain, reverb, this, 1,
                                                                       CRect(297, 4, 304, 15), tag_next_preset,
                                                                       get_header_bitmap(), pro_next_look)));
    }
    title_controls = step_buttons;
    add_kick(CRect(199, 291, 245, 305), tag_analyse, pro_analyse_look);
    info_button = add_switch(CRect(5, 21, 61, 35), tag_info, info_look, 14);
    if (VST::Controls::CVSTControl* c = pairs.control(tag_pre_delay)) {
        c->step_callback = &step_time_value;
        c->value_offset = pro_pre_delay_step_offset;
    }
    set_frequency_steps({tag_hi_cut, 51, 54, 57, 59}, 0.0);
    update_visibility();
    update_controls();
    update_wave_display();
}

void pleatra_pro_module_edit_view::update_controls() {
    update_shared_controls();
    pro_pairs.update(*module);
    using M = pleatra_dsp_fx_module_base;
    pitch_time_switch->setValue(module->has_option(M::bit_synthesis) ? 1.0f : 0.0f);
    cross_channel_switch->setValue(module->has_option(M::bit_matrix) ? 1.0f : 0.0f);
    if (VST::Controls::CVSTControl* c = control_of(tag_sync)) c->setValue(module->has_option(M::bit_sync) ? 1.0f : 0.0f);
    if (VST::Controls::CVSTControl* c = control_of(tag_reverse))
        c->setValue(module->has_option(M::bit_reverse) ? 1.0f : 0.0f);
}

void pleatra_pro_module_edit_view::update_visibility() {
    hide_all();
    if (!is_open()) return;
    show({tag_impulse_menu, tag_page, tag_info}, true);
    if (position_page()) {
        show({tag_positioning, tag_output, tag_output_fader}, true);
        pad->setVisible(positioning());
    } else if (info_page()) {
        show_info_lines(true);
    } else {
        show({tag_pre_delay, tag_size, tag_tail, tag_tail_curve, tag_hi_cut, tag_length, tag_format, tag_cross_channel,
              tag_reverse, tag_dry, tag_wet, tag_pitch, tag_tempo, tag_pitch_time, tag_sync, tag_analyse,
              tag_original_bpm, tag_output, tag_output_fader},
             true);
        wave->setVisible(true);
        show_eq(true);
    }
    setDirty(true);
}

void pleatra_pro_module_edit_view::control_changed(platform::gui::CControl* control) {
    using M = pleatra_dsp_fx_module_base;
    const bool exactly_one = control->getValue() == 1.0f;
    switch (control->getTag()) {
    case tag_cross_channel: module->set_matrix(control->getValue()); return;
    case tag_pitch_time: module->set_synthesis_option(control->getValue()); return;
    case tag_reverse:
        module->edit_option(M::bit_reverse, control->getValue());
        send_parameter_change(22, module->has_option(M::bit_reverse) ? 1.0f : 0.0f);
        return;
    case tag_sync:
        module->edit_option(M::bit_sync, control->getValue());
        send_parameter_change(21, module->has_option(M::bit_sync) ? 1.0f : 0.0f);
        return;
    case tag_analyse:
        if (exactly_one) analyse_tempo();
        return;
    default: break;
    }
    if (pro_pairs.handle(
            *module, control, [this] { update_controls(); },
            [this](int32_t index, float value) { send_parameter_change(index, value); }))
        return;
    shared_control_changed(control);
}

void pleatra_pro_module_edit_view::analyse_tempo() {
    if (!platform::message_box_ok_cancel(analyse_question, analyse_title)) return;
    module->analyse_original_bpm();
    update_controls();
    send_parameter_change(20, fx_control_input(float(double(module->get_original_bpm()) / 999.0)));
}

int32_t pleatra_pro_module_edit_view::message(int32_t id, void* data) {
    pleatra_panel::message(id, data);
    if (owner) owner->message(id, data);
    return 0;
}

void pleatra_pro_module_edit_view::after_impulse_loaded() {
    update_wave_display();
    update_controls();
    update_visibility();
    setDirty(true);
}

} // namespace VST::quendel
