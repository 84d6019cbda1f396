// The project's side of automation: host parameters and MIDI controllers driving the mixer's
// targets through the project's own assignments, and a control's change of a target fed back
// to the sources assigned to it.
#include <algorithm>
#include <cstdint>

#include "engine/automation/automation_receiver.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/project.h"

using dsp::sampler::automation_item;
using dsp::sampler::layer_audio;
using dsp::sampler::multi;
using dsp::sampler::tagged_value;

namespace {

using spin_hold = dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock>;
using section_hold = dsp::sampler::ranked_hold<dsp::sampler::ranked_section>;

float clamp01(float x) noexcept {
    if (!(x > 0.0f)) return 0.0f; // also not-a-number
    return x > 1.0f ? 1.0f : x;
}

} // namespace

bool project::is_mixer_target(const automation_item& item) noexcept {
    return item.target_type == automation_item::target_mixer_effect ||
           item.target_type == automation_item::target_mixer_parameter;
}

dsp::mixer::mixer::automation_address project::mixer_address(const automation_item& item) noexcept {
    dsp::mixer::mixer::automation_address a;
    a.channel_id = item.address;
    a.module = item.target_type == automation_item::target_mixer_effect ? item.group_id : 0;
    a.index = item.parameter;
    return a;
}

void project::set_mixer_target(const automation_item& item, float value) {
    if (!is_mixer_target(item)) return;
    const dsp::mixer::mixer::automation_address a = mixer_address(item);
    // An effect target without an effect id is the chain itself, which has no value; it must
    // not fall through to the channel's own parameters.
    if (item.target_type == automation_item::target_mixer_effect && a.module == 0) return;
    mixer_.set_automation_value(a, value);
}

void project::remove_stale_automation() {
    spin_hold hold(automation_lock_);
    automation_.remove_if([&](const automation_item& item) {
        if (!is_mixer_target(item)) return false;
        dsp::mixer::channel* c = mixer_.find_channel(item.address);
        if (c == nullptr) return true;
        if (item.target_type != automation_item::target_mixer_effect || item.group_id == 0) return false;
        return !c->get_chain().find_by_id(item.group_id, [](dsp::sampler::dsp_fx_module&) {});
    });
}

void project::convert_old_effect_items() {
    for (automation_item& item : automation_.items()) {
        if (item.target_type != automation_item::target_mixer_effect || item.group_id == 0) continue;
        dsp::mixer::channel* c = mixer_.find_channel(item.address);
        int32_t type = 0;
        if (c == nullptr || !c->get_chain().find_by_id(item.group_id, [&](dsp::sampler::dsp_fx_module& m) { type = m.get_type_id(); }))
            continue;
        item.convert_for_effect(type);
    }
}

void project::remove_unused_custom_channels() {
    mixer_.remove_unused_custom_channels([this](int32_t id) {
        // The sets change only under the engine's locks, which the caller holds.
        return std::any_of(multis_.begin(), multis_.end(), [id](multi& set) { return set.is_output_used(id); });
    });
}

void project::remove_unused_buses() {
    mixer_.remove_unused_buses([this](int32_t id) {
        return std::any_of(multis_.begin(), multis_.end(), [id](multi& set) { return set.is_bus_used(id); });
    });
}

void project::set_host_parameter(int32_t number, float value) {
    {
        spin_hold hold(parameter_lock_);
        for (multi& set : multis_) set.set_host_parameter(number, value);
    }
    apply_source_value(automation_item::kind_host, number, value);
}

void project::apply_source_value(int32_t kind, int32_t number, float value) {
    spin_hold hold(automation_lock_);
    automation_.drive_source(kind, number, value, [&](const automation_item& item) { set_mixer_target(item, item.value); });
}

void project::apply_controller(int32_t number, float value) {
    deferred_controllers_.drive(uint8_t(number), value,
                                [this](uint8_t c, float v) { return try_apply_controller(c, v); });
}

bool project::try_apply_controller(int32_t number, float value) {
    std::unique_lock<dsp::sampler::ranked_spin_lock> hold(automation_lock_, std::try_to_lock);
    if (!hold.owns_lock()) return false;
    automation_.drive_source(automation_item::kind_midi, number, value,
                             [&](const automation_item& item) { set_mixer_target(item, item.value); });
    return true;
}

void project::set_automation_value(const automation_item& item, float value) {
    spin_hold outer(outer_lock_);
    spin_hold hold(automation_lock_);
    if (!is_mixer_target(item)) {
        layer_audio* layer = item.layer_id != 0 ? find_layer(item.layer_id) : get_selected_layer();
        if (layer != nullptr) layer->set_automation_value(item, value);
        return;
    }
    if (automation_receiver* receiver = host_.automation) {
        for (automation_item& assigned : automation_.items()) {
            if (assigned.has_flag(automation_item::flag_bypass) || !assigned.same_target(item)) continue;
            assigned.value = value;
            const float s = assigned.map_inverse(value);
            automation_.store_source_value(assigned.kind, assigned.source_number, s);
            if (assigned.kind == automation_item::kind_midi) {
                // The controller is sent the value the target now has, not the source position.
                const int32_t channel = mixer_.get_midi_channel();
                const auto status = uint8_t(0xB0 | (channel < 0 ? 0 : channel & 0x0F));
                const auto data2 = uint8_t(int32_t(clamp01(value) * 127.0f + 0.5f));
                receiver->send_midi(mixer_.get_midi_port(),
                                    midi::midi_message(status, uint8_t(assigned.source_number & 0x7F), data2, 0, 0));
            } else if (assigned.kind == automation_item::kind_host) {
                receiver->host_parameter_changed(assigned.source_number, s);
            }
        }
    }
    set_mixer_target(item, value);
}

dsp::sampler::automation_container project::copy_automation() {
    return dsp::sampler::automation_container::copy_under(automation_lock_, automation_);
}

tagged_value project::get_automation_value(const automation_item& item) {
    spin_hold outer(outer_lock_);
    if (is_mixer_target(item)) {
        float value = 0.0f;
        if (item.target_type == automation_item::target_mixer_effect && item.group_id == 0) return {};
        if (!mixer_.get_automation_value(mixer_address(item), value)) return {};
        return tagged_value::of(value);
    }
    const layer_audio* layer = item.layer_id != 0 ? find_layer(item.layer_id) : get_selected_layer();
    return layer != nullptr ? layer->get_automation_value(item) : tagged_value{};
}

bool project::read_effect_parameter(const automation_item& item, dsp::sampler::effect_parameter_view& view) {
    spin_hold outer(outer_lock_);
    if (item.target_type == automation_item::target_mixer_effect)
        return mixer_.read_effect_parameter(mixer_address(item), view);
    if (is_mixer_target(item)) return false;
    const layer_audio* layer = item.layer_id != 0 ? find_layer(item.layer_id) : get_selected_layer();
    return layer != nullptr && layer->read_effect_parameter(item, view);
}

void project::apply_automation_request(const automation_item& request) {
    spin_hold outer(outer_lock_);
    if (!is_mixer_target(request)) {
        layer_audio* layer = request.layer_id != 0 ? find_layer(request.layer_id) : get_selected_layer();
        if (layer != nullptr) layer->apply_automation_item(request);
        return;
    }
    spin_hold hold(automation_lock_);
    if (request.kind == 10 || request.kind == 11) {
        if (const automation_item* found = automation_.find(automation_item::kind_any, request))
            set_mixer_target(request, request.kind == 10 ? found->minimum : found->maximum);
        return;
    }
    automation_.apply_command(request);
}

automation_item project::find_automation_item(int32_t kind, const automation_item& query) {
    section_hold section(section_);
    automation_item none = query;
    none.target_type = automation_item::target_none;
    if (is_mixer_target(query)) {
        spin_hold hold(automation_lock_);
        const automation_item* found = automation_.find(kind, query);
        return found != nullptr ? *found : none;
    }
    const layer_audio* layer = get_selected_layer();
    if (layer == nullptr) return {};
    const dsp::sampler::automation_container items = layer->get_automation();
    const automation_item* found = items.find(kind, query);
    return found != nullptr ? *found : none;
}

namespace {

automation_item first_learn(const dsp::sampler::automation_container& items, int32_t kind, const automation_item& query) {
    for (const automation_item& learn : items.pending_learns())
        if ((kind == automation_item::kind_any || learn.kind == kind) && learn.same_target(query)) return learn;
    return {};
}

} // namespace

automation_item project::find_automation_learn(int32_t kind, const automation_item& query) {
    section_hold section(section_);
    if (is_mixer_target(query)) {
        spin_hold hold(automation_lock_);
        return first_learn(automation_, kind, query);
    }
    const layer_audio* layer = get_selected_layer();
    return layer != nullptr ? first_learn(layer->get_automation(), kind, query) : automation_item{};
}

bool project::is_host_parameter_assigned(int32_t number) {
    section_hold section(section_);
    {
        spin_hold hold(automation_lock_);
        for (const automation_item& item : automation_.items())
            if (item.kind == automation_item::kind_host && item.source_number == number) return true;
    }
    for (multi& set : multis_)
        if (set.is_host_parameter_assigned(number)) return true;
    return false;
}

void project::mark_assigned_host_parameters(uint8_t* marks) {
    section_hold section(section_);
    {
        spin_hold hold(automation_lock_);
        for (const automation_item& item : automation_.items())
            if (item.kind == automation_item::kind_host && item.source_number >= 0 &&
                item.source_number < automation_item::source_count)
                marks[item.source_number] = 1;
    }
    for (multi& set : multis_) set.mark_assigned_host_parameters(marks);
}

bool project::find_host_assignment(int32_t number, automation_item& found) {
    section_hold section(section_);
    {
        spin_hold hold(automation_lock_);
        for (const automation_item& item : automation_.items()) {
            if (item.kind != automation_item::kind_host || item.source_number != number) continue;
            found = item;
            return true;
        }
    }
    for (multi& set : multis_)
        if (set.find_host_assignment(number, found)) return true;
    return false;
}

uint64_t project::host_assignment_digest() {
    section_hold section(section_);
    uint64_t digest = 0;
    {
        spin_hold hold(automation_lock_);
        digest = automation_item::host_digest(automation_.items(), 0);
    }
    for (multi& set : multis_) digest += set.host_assignment_digest();
    return digest;
}

void project::mark_fed_host_parameters(const automation_item& target, uint8_t* marks) {
    spin_hold hold(automation_lock_);
    for (const automation_item& item : automation_.items())
        if (!item.has_flag(automation_item::flag_bypass) && item.same_target(target) &&
            item.kind == automation_item::kind_host && item.source_number >= 0 &&
            item.source_number < automation_item::source_count)
            marks[item.source_number] = 1;
}

void project::mark_assigned_sources(const automation_item& query, int32_t kind, uint8_t* marks) {
    section_hold section(section_);
    const auto mark = [&](const dsp::sampler::automation_container& items) {
        for (const automation_item& item : items.items())
            if (item.kind == kind && item.source_number >= 0 && item.source_number < automation_item::source_count)
                marks[item.source_number] = 1;
    };
    if (is_mixer_target(query)) {
        spin_hold hold(automation_lock_);
        mark(automation_);
        return;
    }
    if (const layer_audio* layer = get_selected_layer()) mark(layer->get_automation());
}
