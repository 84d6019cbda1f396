// The modulation-routing editor's edits of a section's assignments, the key areas note-on
// assignments give the layer's MIDI modules, and the modulators that drive insert-effect
// parameters of a section (effects are not per voice, so they get their own, built whenever
// the modulation set-up is rebuilt).
#include <algorithm>

#include "engine/layer/layer_audio.h"
#include "modulation/ahdsr_dsp_module.h"
#include "modulation/ahdsr_mod.h"
#include "modulation/dsp_modifier_tables.h"
#include "modulation/flexible_ahdsr_dsp_module.h"
#include "modulation/flexible_env_mod.h"
#include "modulation/lfo_dsp_module.h"
#include "modulation/lfo_mod.h"
#include "modulation/step_modifier_mod.h"
#include "modulation/step_modulator_module.h"

namespace dsp::sampler {

namespace {

using exclusive = ranked_hold<ranked_ticket_lock>;

// Nesting deeper than this ends: the limit is also what stops modules that modulate each other
// in a ring.
constexpr int32_t max_effect_depth = 9;

bool is_key_area(const dsp_modifier& a, int32_t module_id) noexcept {
    return !a.is_off() && a.get_destination() == destination_note_on && a.get_source_module_id() == module_id;
}

// The area's keys: the upper range value is the upper key, the lower the lower key.
std::pair<int32_t, int32_t> area_keys(const dsp_modifier& a) noexcept {
    return {int32_t(a.get_lower()), int32_t(a.get_upper())};
}

} // namespace

// ---- editing --------------------------------------------------------------------------------------

// Finds the section and the assignment under the layer lock; an unknown one changes nothing.
// hard: the layer stops first and the effect modulation is built again after the edit.
template <class Edit>
void layer_audio::edit_section_modifier(int32_t section_id, int32_t assignment_id, bool hard, Edit&& edit) {
    exclusive hold(layer_lock_);
    keygroup* s = sections_.find_by_id(section_id);
    if (s == nullptr) return;
    dsp_modifier* a = s->modifiers().find_by_id(assignment_id);
    if (a == nullptr) return;
    if (hard) {
        reset_hard();
        for (keygroup& each : sections_) each.clear_effect_modulation();
    }
    modified_ = 1;
    edit(*a);
    if (hard) rebuild_modulation();
}

void layer_audio::remove_selected_section_modifiers(int32_t section_id) {
    exclusive hold(layer_lock_);
    keygroup* s = sections_.find_by_id(section_id);
    if (s == nullptr) return;
    reset_hard(); // voices hold pointers to the assignments they were built from
    for (keygroup& each : sections_) each.clear_effect_modulation();
    modified_ = 1;
    dsp_modifier_list& list = s->modifiers();
    for (auto it = list.begin(); it != list.end();) it = it->is_selected() ? list.erase(it) : std::next(it);
    remove_orphaned_modules();
    rebuild_modulation();
}

void layer_audio::remove_all_section_modifiers(int32_t section_id) {
    exclusive hold(layer_lock_);
    keygroup* s = sections_.find_by_id(section_id);
    if (s == nullptr) return;
    reset_hard();
    for (keygroup& each : sections_) each.clear_effect_modulation();
    modified_ = 1;
    s->keep_flagged_modifiers();
    remove_orphaned_modules();
    rebuild_modulation();
}

void layer_audio::clear_section_modifiers(int32_t section_id) {
    remove_all_section_modifiers(section_id);
    exclusive hold(layer_lock_);
    if (keygroup* s = sections_.find_by_id(section_id)) s->set_modifier_file_path({});
}

void layer_audio::set_section_modifier_max_area_key(int32_t section_id, int32_t assignment_id, float value) {
    edit_section_modifier(section_id, assignment_id, false, [&](dsp_modifier& a) { a.set_upper_normalized(value); });
    refresh_sections();
}

void layer_audio::set_section_modifier_min_area_key(int32_t section_id, int32_t assignment_id, float value) {
    edit_section_modifier(section_id, assignment_id, false, [&](dsp_modifier& a) { a.set_lower_normalized(value); });
    refresh_sections();
}

void layer_audio::set_section_modifier_source(int32_t section_id, int32_t assignment_id, int32_t kind, int32_t module_id) {
    edit_section_modifier(section_id, assignment_id, true, [&](dsp_modifier& a) {
        if (a.has_flag(modifier_locked)) return;
        // The assignment drops its own curve itself when the kind becomes pitchbend.
        a.set_source_kind(kind);
        a.set_source_module_id(module_id);
    });
}

void layer_audio::set_section_modifier_destination(int32_t section_id, int32_t assignment_id, int32_t kind,
                                                   int32_t object_id, int32_t parameter) {
    edit_section_modifier(section_id, assignment_id, true, [&](dsp_modifier& a) {
        if (a.has_flag(modifier_locked)) return;
        a.set_destination(kind);
        a.set_destination_object_id(object_id);
        a.set_destination_parameter_index(parameter);
    });
}

// ---- key areas -----------------------------------------------------------------------------------------

bool layer_audio::is_key_in_module_key_area(int32_t key, int32_t module_id) const noexcept {
    const keygroup* d = default_section_;
    if (d == nullptr || d->has_flag(keygroup::flag_mute)) return false;
    for (const dsp_modifier& a : d->modifiers()) {
        if (!is_key_area(a, module_id)) continue;
        const auto [low, high] = area_keys(a);
        if (low <= key && key <= high) return true;
    }
    return false;
}

void layer_audio::mark_module_key_areas(uint8_t* keys, int32_t module_id) const noexcept {
    const keygroup* d = default_section_;
    if (d == nullptr || d->has_flag(keygroup::flag_mute)) return;
    for (const dsp_modifier& a : d->modifiers()) {
        if (!is_key_area(a, module_id)) continue;
        const auto [low, high] = area_keys(a);
        for (int32_t k = std::max(low, 0); k <= std::min(high, 127); ++k) keys[k] |= 1;
    }
}

// ---- effect modulation ----------------------------------------------------------------------------------

void layer_audio::add_effect_modifier(const dsp_modifier& assignment, keygroup& section, const section_stack& stack) {
    const int32_t effect = assignment.get_destination_object_id();
    if (effect == 0) return;
    bool present = false;
    section.effects().find_by_id(effect, [&](dsp_fx_module&) { present = true; });
    if (!present) return;
    auto made = make_effect_modulator(assignment, stack, 0);
    if (made) section.effects().add_module_modifier(effect, assignment.get_destination_parameter_index(), std::move(made));
}

std::unique_ptr<modifier::value_modifier> layer_audio::make_effect_modulator(const dsp_modifier& a,
                                                                             const section_stack& stack, int32_t depth) {
    if (depth > max_effect_depth) return nullptr;
    using dynamic = modifier::external_dynamic_value_modifier;
    const auto external = [&](const modifier::external_source_ptr& source) -> std::unique_ptr<modifier::value_modifier> {
        if (!source) return nullptr;
        return std::make_unique<dynamic>(source, modifier::dynamic_mapping{&a}, 2);
    };
    const note_event_list& events = note_events_.get_events();
    const auto module_of = [&](int32_t type) -> dsp_module* {
        dsp_module* m = modules_.find_by_id(a.get_source_module_id());
        return m != nullptr && m->get_type_id() == type ? m : nullptr;
    };
    std::unique_ptr<modifier::value_modifier> made;
    const uint64_t level = uint64_t(depth);
    switch (a.get_source_kind()) {
    case source_pitchbend:
        if (!bend_) return nullptr;
        return std::make_unique<modifier::external_centered_dynamic_value_modifier>(
            bend_, modifier::centered_dynamic_mapping{&a}, 2);
    case source_mono_aftertouch: return external(channel_pressure_);
    case source_poly_aftertouch: return external(values_[poly_any]);
    case source_mod_wheel: return external(wheel_);
    case source_midi_automation: return external(midi_controller(a.get_controller()));
    case source_host_automation: return external(host_automation(a.get_controller()));
    case source_custom_control: return external(custom_control(a.get_controller()));
    case source_lfo:
        if (auto* m = static_cast<lfo_dsp_module*>(module_of(module_lfo)); m != nullptr && clock_ != nullptr)
            made = std::make_unique<modifier::dsp_lfo_modifier>(a, *m, events, level, *clock_);
        break;
    case source_ahdsr:
        if (auto* m = static_cast<ahdsr_dsp_module*>(module_of(module_ahdsr)))
            made = std::make_unique<modifier::ahdsr_modifier>(level, a, *m, events);
        break;
    case source_flexible_envelope:
        if (auto* m = static_cast<flexible_ahdsr_dsp_module*>(module_of(module_flexible_ahdsr)))
            made = std::make_unique<modifier::dsp_flexible_env_modifier>(uint32_t(depth), a, *m, events, clock_);
        break;
    case source_step_modulator:
        if (auto* m = static_cast<step_sequenzer_modifier_module*>(module_of(module_step_modulator));
            m != nullptr && clock_ != nullptr)
            made = std::make_unique<modifier::dsp_step_modifier>(a, *m, events, level, *clock_);
        break;
    default: return nullptr;
    }
    if (!made) return nullptr;
    // Assignments whose destination is this module's parameters modulate the modulator.
    const int32_t module_id = a.get_source_module_id();
    for (std::size_t i = 0; i < stack.size(); ++i)
        for (const dsp_modifier& inner : stack[i]->modifiers()) {
            if (inner.get_destination_object_id() != module_id || inner.is_off()) continue;
            if (auto child = make_effect_modulator(inner, stack, depth + 1)) made->add_child(inner.get_destination(), std::move(child));
        }
    return made;
}

} // namespace dsp::sampler
