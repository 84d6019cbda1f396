// The editor's reads and writes of automation: values under the outer lock for one call,
// lookups of assignments and learns inside the critical section. Layer targets go to the
// layer (layer id 0: the selected one); the project's own targets (the mixer's, types 6 and 7)
// are looked up in the project's container.
#include <cmath>

#include "engine/layer_audio.h"
#include "engine/sampler_engine.h"

using dsp::sampler::automation_container;
using dsp::sampler::automation_item;
using dsp::sampler::layer_audio;

namespace {

using outer_hold = dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock>;
using section_hold = dsp::sampler::ranked_hold<dsp::sampler::ranked_section>;

bool is_project_target(const automation_item& target) {
    return target.target_type == automation_item::target_mixer_effect ||
           target.target_type == automation_item::target_mixer_parameter;
}

layer_audio* target_layer(project& p, const automation_item& target) {
    return target.layer_id == 0 ? p.get_selected_layer() : p.find_layer(target.layer_id);
}

void mark_sources(const automation_container& container, int32_t kind, uint8_t* table) {
    for (const automation_item& item : container.items())
        if (item.kind == kind && item.source_number >= 0 && item.source_number < automation_item::source_count)
            table[item.source_number] = 1;
}

// The container that holds the target's assignments: the project's, or a copy of the
// selected layer's (taken under the layer's automation lock). Null without a selected layer.
const automation_container* container_of(project& p, const automation_item& target, automation_container& copy) {
    if (is_project_target(target)) return &p.get_automation();
    layer_audio* layer = p.get_selected_layer();
    if (layer == nullptr) return nullptr;
    copy = layer->get_automation();
    return &copy;
}

} // namespace

void sampler_engine::set_automation_value(const automation_item& target, float x) {
    if (!std::isfinite(x)) return;
    outer_hold hold(outer_lock_);
    if (is_project_target(target)) return; // the mixer's targets are written by the project
    if (layer_audio* layer = target_layer(*project_, target)) layer->set_automation_value(target, x);
}

sampler_engine::automation_reading sampler_engine::get_automation_value(const automation_item& target) {
    outer_hold hold(outer_lock_);
    if (is_project_target(target)) return {};
    layer_audio* layer = target_layer(*project_, target);
    if (layer == nullptr) return {};
    dsp::sampler::tagged_value v;
    {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock> automation(layer->get_automation_lock());
        v = layer->get_automation_value(target);
    }
    if (v.tag == dsp::sampler::tagged_value::tag_none || !std::isfinite(v.value)) return {};
    return {1, v.value};
}

void sampler_engine::mark_used_host_parameters(uint8_t* table) {
    section_hold hold(section_);
    project& p = *project_;
    mark_sources(p.get_automation(), automation_item::kind_host, table);
    for (std::size_t i = 0; i < p.get_multi_count(); ++i) p.get_multi(i).mark_assigned_host_parameters(table);
}

void sampler_engine::mark_used_sources(const automation_item& target, int32_t kind, uint8_t* table) {
    section_hold hold(section_);
    automation_container copy;
    if (const automation_container* c = container_of(*project_, target, copy)) mark_sources(*c, kind, table);
}

bool sampler_engine::find_automation_assignment(const automation_item& target, int32_t kind, automation_item& found) {
    section_hold hold(section_);
    automation_container copy;
    const automation_container* c = container_of(*project_, target, copy);
    const automation_item* item = c != nullptr ? c->find(kind, target) : nullptr;
    if (item == nullptr) return false;
    found = *item;
    return true;
}

bool sampler_engine::find_automation_learn(const automation_item& target, int32_t kind) {
    section_hold hold(section_);
    automation_container copy;
    const automation_container* c = container_of(*project_, target, copy);
    if (c == nullptr) return false;
    if (kind != automation_item::kind_any) return c->has_learn(kind, target);
    for (int32_t k = 0; k < automation_item::source_kinds; ++k)
        if (c->has_learn(k, target)) return true;
    return false;
}

void sampler_engine::apply_automation_command(const automation_item& command) {
    outer_hold hold(outer_lock_);
    if (is_project_target(command)) {
        // Recalling a range end writes the mixer's target, which the project does; the
        // assignment edits are the container's.
        if (command.kind != 10 && command.kind != 11) project_->get_automation().apply_command(command);
        return;
    }
    if (layer_audio* layer = target_layer(*project_, command)) layer->apply_automation_item(command);
}
