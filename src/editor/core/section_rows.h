#pragma once
// The layer-level rows of the section page: the volume envelope, the section values and
// switches (every section selected for editing, reported only for a single one), the keyswitch
// mode and hold, the removal of selected modifiers and insert effects after their questions,
// the module filter, the module-edit button and the module page's section marks.
#include <cstdint>

#include "editor/core/dispatch_rows.h"

namespace VST::quendel::dispatch {

// List 2: the envelope.
void section_attack_time(dispatch_call& call);
void section_attack_curve(dispatch_call& call);
void section_hold_level(dispatch_call& call);
void section_hold_time(dispatch_call& call);
void section_decay_time(dispatch_call& call);
void section_decay_curve(dispatch_call& call);
void section_sustain_time(dispatch_call& call);
void section_sustain_level(dispatch_call& call);
void section_release_time(dispatch_call& call);
void section_release_curve(dispatch_call& call);

// List 3.
void section_envelope_page(dispatch_call& call);
void section_module_list(dispatch_call& call);
void section_envelope_on(dispatch_call& call);
void section_envelope_switch_2(dispatch_call& call);
void section_envelope_switch_4(dispatch_call& call);
void section_count_1(dispatch_call& call);
void section_time_1(dispatch_call& call);
void section_count_2(dispatch_call& call);
void section_time_2(dispatch_call& call);
void section_filter_on(dispatch_call& call);
void section_filter_frequency(dispatch_call& call);
void section_filter_knob(dispatch_call& call);
void section_filter_resonance(dispatch_call& call);
void section_offset(dispatch_call& call);
void section_volume(dispatch_call& call);
void section_pan(dispatch_call& call);
void section_tune(dispatch_call& call);
void section_delay(dispatch_call& call);
void section_switch_8(dispatch_call& call);
void section_switch_10(dispatch_call& call);
void section_switch_20(dispatch_call& call);
void section_no_effects(dispatch_call& call);
void section_remove_modifiers(dispatch_call& call);
bool asks_remove_section_modifiers(CVSTEffectEditor& editor, float value);
void section_remove_effects(dispatch_call& call);
bool asks_remove_section_effects(CVSTEffectEditor& editor, float value);
void section_module_filter(dispatch_call& call);
void section_module_edit(dispatch_call& call);
void section_keyswitch_mode(dispatch_call& call);
void section_keyswitch_hold(dispatch_call& call);

// List 5: the module page's section marks.
void section_module_page_flag_10000(dispatch_call& call);
void section_module_page_flag_20000(dispatch_call& call);

inline constexpr const char* question_remove_modifiers = "Are you sure to remove the selected Modifier(s)?";
inline constexpr const char* question_remove_effects =
    "Are you sure to remove the selected Insert Effect(s)?";

} // namespace VST::quendel::dispatch
