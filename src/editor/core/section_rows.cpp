// The section page's rows of the layer-level lists. Each value row changes every section
// selected for editing through one layer operation (which marks the layer modified) and, with
// a single selected section, reports the value as that section's parameter.
#include "editor/core/section_rows.h"

#include <cmath>

#include "editor/core/main_view.h"
#include "editor/core/update_controls.h"
#include "editor/core/vst_effect_editor.h"
#include "editor/effects/dsp_fx_module_edit_view.h"
#include "engine/automation/automation_item.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"
#include "fx/core/dsp_fx_chain.h"
#include "voice/keygroup.h"

namespace VST::quendel::dispatch {

namespace {

using section_layer = dsp::sampler::layer_audio;
using section_setter = void (section_layer::*)(float);

constexpr int32_t section_tag_filter_display = -187;
constexpr int32_t section_tag_filter_knob = -336;
constexpr int32_t section_tag_filter_picture = -335;
constexpr int32_t section_tag_options_menu = -189;
constexpr int32_t section_tag_module_list = -316;
constexpr int32_t section_tag_hold_button = -343;
constexpr int32_t section_event_full_update = 0x1000F;
constexpr int32_t section_event_zones_changed = 0x10000;
constexpr int32_t section_event_keyswitch = 0x1001E;
constexpr uint32_t section_layer_module_filter = 0x800000;
constexpr uint32_t section_module_shown = 0x2;

float section_held(float v) {
    return !(v > 0.0f) ? 0.0f : (v > 1.0f ? 1.0f : v);
}

void section_report(dispatch_call& call, int32_t number, float value) {
    call.editor.editor_report_section_parameter(*call.layer, number, value);
}

// A value row: every selected section, then the report.
void section_set_and_report(dispatch_call& call, section_setter set, int32_t number) {
    (call.layer->*set)(call.value);
    section_report(call, number, call.value);
}

void section_envelope(dispatch_call& call, section_setter set) {
    (call.layer->*set)(call.value);
    call.editor.update_envelope_display_state();
}

// The selected layer as the questions see it, before the dispatcher's region.
section_layer* section_question_layer(CVSTEffectEditor& editor) {
    return in_engine_section(editor.engine, [&] { return editor.engine.get_project().get_selected_layer(); });
}

dsp::sampler::keygroup* first_edit_selected_section(section_layer& layer) {
    for (dsp::sampler::keygroup& s : layer.get_sections())
        if (s.has_flag(dsp::sampler::keygroup::flag_edit_selected)) return &s;
    return nullptr;
}

bool section_has_selected_modifier(const dsp::sampler::keygroup& s) {
    for (const dsp::sampler::dsp_modifier& m : s.modifiers())
        if (m.is_selected()) return true;
    return false;
}

} // namespace

// ---- the envelope (list 2) ------------------------------------------------------------------------

void section_attack_time(dispatch_call& call) {
    section_envelope(call, &section_layer::set_selected_sections_envelope_attack_time);
}
void section_attack_curve(dispatch_call& call) {
    section_envelope(call, &section_layer::set_selected_sections_envelope_attack_curve);
}
void section_hold_level(dispatch_call& call) {
    section_envelope(call, &section_layer::set_selected_sections_envelope_hold_level);
}
void section_hold_time(dispatch_call& call) {
    section_envelope(call, &section_layer::set_selected_sections_envelope_hold_time);
}
void section_decay_time(dispatch_call& call) {
    section_envelope(call, &section_layer::set_selected_sections_envelope_decay_time);
}
void section_decay_curve(dispatch_call& call) {
    section_envelope(call, &section_layer::set_selected_sections_envelope_decay_curve);
}
void section_sustain_time(dispatch_call& call) {
    section_envelope(call, &section_layer::set_selected_sections_envelope_sustain_time);
}
void section_sustain_level(dispatch_call& call) {
    section_envelope(call, &section_layer::set_selected_sections_envelope_sustain_level);
}
void section_release_time(dispatch_call& call) {
    section_envelope(call, &section_layer::set_selected_sections_envelope_release_time);
}
void section_release_curve(dispatch_call& call) {
    section_envelope(call, &section_layer::set_selected_sections_envelope_release_curve);
}

// ---- values and switches (list 3) ----------------------------------------------------------------

void section_envelope_page(dispatch_call& call) {
    if (!call.pressed()) return;
    set_value_and_redraw(call.editor, -72, 0.0f);
    set_value_and_redraw(call.editor, -73, 0.0f);
}

void section_module_list(dispatch_call& call) {
    redraw(call.editor, section_tag_module_list);
}

void section_envelope_on(dispatch_call& call) {
    section_set_and_report(call, &section_layer::set_selected_sections_envelope_switch_1, 23);
}

// The layer operations leave every section alone while the plug-in section is selected.
void section_envelope_switch_2(dispatch_call& call) {
    call.layer->set_selected_sections_envelope_switch_2(call.value);
}
void section_envelope_switch_4(dispatch_call& call) {
    call.layer->set_selected_sections_envelope_switch_4(call.value);
}

void section_count_1(dispatch_call& call) {
    section_set_and_report(call, &section_layer::set_selected_sections_voice_limit, 2);
}
void section_time_1(dispatch_call& call) {
    section_set_and_report(call, &section_layer::set_selected_sections_voice_limit_fade_time, 17);
}
void section_count_2(dispatch_call& call) {
    section_set_and_report(call, &section_layer::set_selected_sections_voices_per_key, 18);
}
void section_time_2(dispatch_call& call) {
    section_set_and_report(call, &section_layer::set_selected_sections_per_key_fade_time, 19);
}

void section_filter_on(dispatch_call& call) {
    section_set_and_report(call, &section_layer::set_selected_sections_switch_40, 22);
    call.editor.update_section_option_controls();
}

void section_filter_frequency(dispatch_call& call) {
    const float v = section_held(call.value);
    call.layer->set_selected_sections_filter_frequency(v);
    update_twin(call.editor, section_tag_filter_knob, std::pow(v, 0.25f));
    redraw(call.editor, section_tag_filter_picture);
    section_report(call, 0, v);
}

void section_filter_knob(dispatch_call& call) {
    const float v = section_held(call.value);
    const float x = v * v * v * v;
    call.layer->set_selected_sections_filter_frequency(x);
    update_twin(call.editor, section_tag_filter_display, x);
    redraw(call.editor, section_tag_filter_picture);
    section_report(call, 0, x);
}

void section_filter_resonance(dispatch_call& call) {
    call.layer->set_selected_sections_filter_resonance(call.value);
    redraw(call.editor, section_tag_filter_picture);
    section_report(call, 1, call.value);
}

void section_offset(dispatch_call& call) {
    section_set_and_report(call, &section_layer::set_selected_sections_start_offset, 13);
}
void section_volume(dispatch_call& call) {
    section_set_and_report(call, &section_layer::set_selected_sections_volume, 14);
}
void section_pan(dispatch_call& call) {
    section_set_and_report(call, &section_layer::set_selected_sections_pan, 16);
}
void section_tune(dispatch_call& call) {
    section_set_and_report(call, &section_layer::set_selected_sections_tune, 15);
}
void section_delay(dispatch_call& call) {
    section_set_and_report(call, &section_layer::set_selected_sections_section_delay_time, 20);
}

void section_switch_8(dispatch_call& call) {
    section_layer& layer = *call.layer;
    layer.set_selected_sections_switch_8(call.value);
    const dsp::sampler::keygroup* single = layer.get_single_edit_selected_section();
    const bool enabled =
        (single && single->is_layer_section()) || layer.get_selected_sections_switch_8() == 1.0f;
    // A redraw only when the flag changes.
    update::set_enabled(call.editor, section_tag_options_menu, enabled);
}

void section_switch_10(dispatch_call& call) {
    call.layer->set_selected_sections_switch_10(call.value);
}
void section_switch_20(dispatch_call& call) {
    call.layer->set_selected_sections_switch_20(call.value);
}

void section_no_effects(dispatch_call& call) {
    dsp::sampler::keygroup* single = call.layer->get_single_edit_selected_section();
    if (!single) return;
    single->set_flag(dsp::sampler::keygroup::flag_no_insert_effects, call.pressed());
    call.layer->update_section_effects_flag();
}

// ---- removals after their questions ---------------------------------------------------------------

bool asks_remove_section_modifiers(CVSTEffectEditor& editor, float value) {
    if (value != 1.0f) return false;
    section_layer* layer = section_question_layer(editor);
    const dsp::sampler::keygroup* first = layer ? first_edit_selected_section(*layer) : nullptr;
    return first && section_has_selected_modifier(*first);
}

void section_remove_modifiers(dispatch_call& call) {
    if (!call.pressed()) return;
    const dsp::sampler::keygroup* first = first_edit_selected_section(*call.layer);
    // The question was asked before the dispatcher's region, with no lock held.
    if (!first || !section_has_selected_modifier(*first) || !call.confirmed) return;
    call.layer->remove_selected_section_modifiers(first->get_id());
    call.editor.message(section_event_full_update, nullptr);
}

bool asks_remove_section_effects(CVSTEffectEditor& editor, float value) {
    if (value != 1.0f) return false;
    section_layer* layer = section_question_layer(editor);
    dsp::sampler::keygroup* single = layer ? layer->get_single_edit_selected_section() : nullptr;
    return single && single->effects().has_selection();
}

void section_remove_effects(dispatch_call& call) {
    if (!call.pressed()) return;
    section_layer& layer = *call.layer;
    dsp::sampler::keygroup* single = layer.get_single_edit_selected_section();
    if (!single || !single->effects().has_selection() || !call.confirmed) return;
    const dsp::sampler::automation_item address = update::make_address(
        dsp::sampler::automation_item::target_section_insert, call.current.get_selected_multi_position(),
        layer.get_id(), single->get_id(), 0, 0);
    single->effects().remove_selected();
    layer.update_section_effects_flag();
    layer.drop_dangling_automation();
    if (call.editor.section_effects) call.editor.section_effects->set_modules(&single->effects(), address, 1);
    if (call.editor.main_view) call.editor.main_view->setDirty(true);
}

// ---- the module page ---------------------------------------------------------------------------------

void section_module_filter(dispatch_call& call) {
    section_layer& layer = *call.layer;
    if (call.pressed()) {
        layer.set_flags(section_layer_module_filter);
        if (const dsp::sampler::keygroup* single = layer.get_single_edit_selected_section())
            layer.mark_modules_of_section(single->get_id());
    } else {
        layer.clear_flags(section_layer_module_filter);
        for (dsp::sampler::dsp_module& m : layer.get_modules())
            m.set_flag(section_module_shown, true);
    }
    call.editor.update_section_page();
}

void section_module_edit(dispatch_call& call) {
    // The press and the release both act.
    call.layer->mark_for_module_edit();
    call.layer->select_visible_zones();
    call.editor.message(section_event_zones_changed, nullptr);
}

void section_keyswitch_mode(dispatch_call& call) {
    section_layer& layer = *call.layer;
    update::set_shown(call.editor, section_tag_hold_button,
                      layer.get_selected_sections_keyswitch_key() != -1);
    const float hold = layer.get_selected_sections_keyswitch_active();
    update::set_value(call.editor, section_tag_hold_button, hold < 0.0f ? 0.0f : hold);
    if (call.editor.layer_edit_view) call.editor.layer_edit_view->setDirty(true);
    redraw(call.editor, section_tag_module_list);
}

void section_keyswitch_hold(dispatch_call& call) {
    call.layer->set_selected_sections_keyswitch_active(call.value);
    if (call.editor.layer_edit_view) call.editor.layer_edit_view->setDirty(true);
    call.editor.message(section_event_keyswitch, nullptr);
}

void section_module_page_flag_10000(dispatch_call& call) {
    call.layer->set_section_option_a(call.value);
}
void section_module_page_flag_20000(dispatch_call& call) {
    call.layer->set_section_option_b(call.value);
}

} // namespace VST::quendel::dispatch
