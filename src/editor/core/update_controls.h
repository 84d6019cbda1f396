#pragma once
// What the editor's update routines do to a control of the control table, each step skipped
// when the control does not exist: a value (never a NaN or an infinity: those would draw as
// numbers), the enabled flag (a redraw only on a change), the visibility, a text (with its edit
// copy, no edit in progress), a redraw, and the automation address of an automatable control.
#include <cstdint>
#include <string>

#include "controls/listener_ex.h"
#include "controls/option_menu_control.h"
#include "editor/core/control_values.h"
#include "engine/automation/automation_item.h"

namespace VST::quendel::update {

using table = VST::Controls::listener_ex;

// Sets the value and marks the control dirty; a value that is not finite gives 0.
void set_value(const table& t, int32_t tag, float value);
void set_enabled(const table& t, int32_t tag, bool enabled);
void set_shown(const table& t, int32_t tag, bool shown);
void redraw(const table& t, int32_t tag);
// A text field's text and edit copy; its editing state cleared, redrawn.
void set_text(const table& t, int32_t tag, const std::string& text);
// The same for a refresh while the user may be typing: a field in edit keeps its edit and the
// text typed so far, which it reports itself.
void refresh_text(const table& t, int32_t tag, const std::string& text);
// The address into the control's target (knobs and buttons through set_automation_item, an
// automation option menu into its own target and its menu's), then a redraw.
void set_address(const table& t, int32_t tag, const dsp::sampler::automation_item& address);
// Whether the control shows and offers its automation state.
void set_automation_on(const table& t, int32_t tag, bool on);

// The menu model of an option-menu control as the interface asked for; null without either.
template <class Binding>
Binding* menu_binding(const table& t, int32_t tag) {
    auto* control = t.control_as<VST::Controls::dynamic_option_menu_ex>(tag);
    return control ? dynamic_cast<Binding*>(control->get_menu()) : nullptr;
}

// (value - low) / (high - low), limited to 0..1 (NaN gives 0).
inline float normalized(float value, float low, float high) { return clamp_unit((value - low) / (high - low)); }
inline float bit_value(uint32_t word, uint32_t bit) { return (word & bit) != 0 ? 1.0f : 0.0f; }

// An address of the layer's automation: type, set, layer, section or group, parameter; the
// range 0 to 1, every other word 0.
dsp::sampler::automation_item make_address(int32_t target_type, int32_t set_index, int32_t layer_id,
                                           int32_t section_id, int32_t group_id, int32_t parameter,
                                           float curve = 0.0f);

} // namespace VST::quendel::update
