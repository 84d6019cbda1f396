// The editor's reads and writes of automation: values under the outer lock for one call,
// lookups of assignments and learns inside the critical section. Layer targets go to the
// layer (layer id 0: the selected one); the project's own targets (the mixer's, types 6 and 7)
// go to the project, which reads and writes its container under its automation lock (the
// audio thread completes learns and moves values there).
#include <array>
#include <cmath>
#include <mutex>

#include "engine/automation/automation_receiver.h"
#include "engine/layer/layer_audio.h"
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

// Outer lock held: the target's value; layer becomes the layer it lies in (null for the
// project's own targets, or without the layer).
dsp::sampler::tagged_value target_value(project& p, const automation_item& target, layer_audio*& layer) {
    layer = nullptr;
    if (is_project_target(target)) return p.get_automation_value(target);
    layer = target_layer(p, target);
    if (layer == nullptr) return {};
    dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock> automation(layer->get_automation_lock());
    return layer->get_automation_value(target);
}

// A copy of the selected layer's assignments (taken under the layer's automation lock). Null
// without a selected layer.
const automation_container* layer_container(project& p, automation_container& copy) {
    layer_audio* layer = p.get_selected_layer();
    if (layer == nullptr) return nullptr;
    copy = layer->get_automation();
    return &copy;
}

} // namespace

void sampler_engine::set_automation_value(const automation_item& target, float x) {
    if (!std::isfinite(x)) return;
    {
        outer_hold hold(outer_lock_);
        if (is_project_target(target))
            current().set_automation_value(target, x);
        else if (layer_audio* layer = target_layer(current(), target))
            layer->set_automation_value(target, x);
    }
    // The host hears of the values fed back once the locks are let go: it may answer at once.
    deliver_host_parameters();
}

sampler_engine::automation_reading sampler_engine::get_automation_value(const automation_item& target) {
    outer_hold hold(outer_lock_);
    layer_audio* layer = nullptr;
    const dsp::sampler::tagged_value v = target_value(current(), target, layer);
    if (v.tag == dsp::sampler::tagged_value::tag_none || !std::isfinite(v.value)) return {};
    return {1, v.value};
}

void sampler_engine::mark_edited_host_parameters(const automation_item& target, uint8_t* table) {
    outer_hold hold(outer_lock_);
    if (is_project_target(target))
        current().mark_fed_host_parameters(target, table);
    else if (const layer_audio* layer = target_layer(current(), target))
        layer->mark_fed_host_parameters(target, table);
}

bool sampler_engine::find_host_parameter_assignment(int32_t number, automation_item& found) {
    section_hold hold(section_);
    return current().find_host_assignment(number, found);
}

uint64_t sampler_engine::host_assignment_digest() {
    section_hold hold(section_);
    return current().host_assignment_digest();
}

bool sampler_engine::try_host_assignment_digest(uint64_t& digest) {
    std::unique_lock<dsp::sampler::ranked_section> hold(section_, std::try_to_lock);
    if (!hold.owns_lock()) return false;
    digest = current().host_assignment_digest();
    return true;
}

void sampler_engine::mark_used_host_parameters(uint8_t* table) {
    section_hold hold(section_);
    current().mark_assigned_host_parameters(table);
}

void sampler_engine::mark_used_sources(const automation_item& target, int32_t kind, uint8_t* table) {
    section_hold hold(section_);
    if (is_project_target(target)) {
        current().mark_assigned_sources(target, kind, table);
        return;
    }
    automation_container copy;
    if (const automation_container* c = layer_container(current(), copy)) mark_sources(*c, kind, table);
}

bool sampler_engine::find_automation_assignment(const automation_item& target, int32_t kind, automation_item& found) {
    section_hold hold(section_);
    if (is_project_target(target)) {
        const automation_item item = current().find_automation_item(kind, target);
        if (item.target_type == automation_item::target_none) return false;
        found = item;
        return true;
    }
    automation_container copy;
    const automation_container* c = layer_container(current(), copy);
    const automation_item* item = c != nullptr ? c->find(kind, target) : nullptr;
    if (item == nullptr) return false;
    found = *item;
    return true;
}

bool sampler_engine::find_automation_learn(const automation_item& target, int32_t kind) {
    section_hold hold(section_);
    if (is_project_target(target))
        return current().find_automation_learn(kind, target).target_type != automation_item::target_none;
    automation_container copy;
    const automation_container* c = layer_container(current(), copy);
    if (c == nullptr) return false;
    if (kind != automation_item::kind_any) return c->has_learn(kind, target);
    for (int32_t k = 0; k < automation_item::source_kinds; ++k)
        if (c->has_learn(k, target)) return true;
    return false;
}

void sampler_engine::apply_automation_command(const automation_item& command) {
    {
        outer_hold hold(outer_lock_);
        if (is_project_target(command))
            current().apply_automation_request(command);
        else if (layer_audio* layer = target_layer(current(), command))
            layer->apply_automation_item(command);
    }
    // A new assignment, range or curve: the parameter reads what its target holds now.
    follow_host_parameter_targets();
    deliver_host_parameters();
}

void sampler_engine::deliver_host_parameters() {
    if (automation_receiver* receiver = services_.host.automation) receiver->deliver_host_parameters();
}

bool sampler_engine::read_host_parameter(int32_t number, float& value) {
    automation_item assigned;
    if (!find_host_parameter_assignment(number, assigned)) return false;
    const automation_reading target = get_automation_value(assigned);
    if ((target.flags & 1) == 0) return false;
    value = assigned.map_inverse(float(target.value));
    return true;
}

bool sampler_engine::read_followed_target(const automation_item& assigned, float& value) {
    outer_hold hold(outer_lock_);
    layer_audio* layer = nullptr;
    const dsp::sampler::tagged_value v = target_value(current(), assigned, layer);
    // Queued for the layer's next block: the target takes the host's value then.
    if (layer != nullptr && layer->host_parameter_waits(assigned.source_number)) return false;
    if (v.tag == dsp::sampler::tagged_value::tag_none || !std::isfinite(v.value)) return false;
    value = v.value;
    return true;
}

void sampler_engine::follow_host_parameter_targets() {
    automation_receiver* receiver = services_.host.automation;
    if (receiver == nullptr) return;
    std::array<uint8_t, host_parameter_count> assigned{};
    mark_used_host_parameters(assigned.data());
    for (int32_t n = 0; n < host_parameter_count; ++n) {
        if (assigned[std::size_t(n)] == 0) continue;
        // Before the looks at what waits: a value set after them leaves the parameter as it was set.
        const uint64_t stamp = receiver->host_parameter_stamp(n);
        if (host_value_waits(n)) continue;
        automation_item assignment;
        float target = 0.0f;
        if (!find_host_parameter_assignment(n, assignment) || !read_followed_target(assignment, target)) continue;
        receiver->host_parameter_follows(n, assignment.map_inverse(target), stamp);
    }
}
