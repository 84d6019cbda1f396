// The automation view of the sampler engine for the editor's menus and controls.
#include <cmath>

#include "controls/automation_access.h"
#include "engine/layer/layer_audio.h"
#include "engine/selected_layer.h"

namespace VST::quendel {

void engine_automation::set_automation_value(const automation_item& target, float x) {
    engine_.set_automation_value(target, x);
}

automation_reading engine_automation::get_automation_value(const automation_item& target) {
    const sampler_engine::automation_reading r = engine_.get_automation_value(target);
    return {r.flags, r.value};
}

void engine_automation::mark_used_host_parameters(source_table& table) {
    engine_.mark_used_host_parameters(table.data());
}

void engine_automation::mark_used_sources(const automation_item& target, int32_t kind, source_table& table) {
    engine_.mark_used_sources(target, kind, table.data());
}

bool engine_automation::find_automation_assignment(const automation_item& target, int32_t kind,
                                                   automation_item& found) {
    return engine_.find_automation_assignment(target, kind, found);
}

bool engine_automation::find_automation_learn(const automation_item& target, int32_t kind) {
    return engine_.find_automation_learn(target, kind);
}

void engine_automation::apply_automation_command(const automation_item& command) {
    engine_.apply_automation_command(command);
}

automation_state engine_automation::get_automation_state(const automation_item& target) {
    automation_state state;
    automation_item found;
    state.assigned = engine_.find_automation_assignment(target, automation_item::kind_any, found);
    state.learning = engine_.find_automation_learn(target, automation_item::kind_any);
    if (state.assigned)
        state.bypassed = found.has_flag(automation_item::flag_bypass);
    else if (target.target_type == automation_item::target_mixer_effect ||
             target.target_type == automation_item::target_mixer_parameter ||
             lookup_selected_layer(engine_) != nullptr)
        state.bypassed = target.has_flag(automation_item::flag_bypass);
    return state;
}

// The layer is used within this call only: it may be replaced once the editor returns.
bool engine_automation::read_custom_controls(std::array<custom_control_info, 128>& controls) {
    dsp::sampler::layer_audio* layer = lookup_selected_layer(engine_);
    if (layer == nullptr) return false;
    const std::vector<automation_item> learns = layer->get_note_learn_items();
    for (int32_t i = 0; i < dsp::sampler::layer_audio::custom_control_count; ++i) {
        const dsp::sampler::custom_control& c = layer->get_custom_control(i);
        custom_control_info& out = controls[std::size_t(i)];
        out.name = c.name;
        out.note = c.note;
        out.send_note = c.send_note;
        out.auto_note_off = c.auto_note_off != 0;
        out.colour = c.colour;
        out.note_learning = false;
        for (const automation_item& l : learns)
            if (l.target_type == automation_item::target_custom_control && l.parameter == i) out.note_learning = true;
    }
    return true;
}

bool engine_automation::write_layer_value(automation_item& item, float value) {
    dsp::sampler::layer_audio* layer = lookup_selected_layer(engine_);
    if (layer == nullptr) return false;
    item.layer_id = layer->get_id();
    layer->set_automation_value(item, value);
    return true;
}

layer_reading engine_automation::read_layer_value(automation_item& item) {
    layer_reading r;
    dsp::sampler::layer_audio* layer = lookup_selected_layer(engine_);
    item.layer_id = layer != nullptr ? layer->get_id() : 0;
    r.layer_id = item.layer_id;
    if (layer == nullptr || item.target_type == automation_item::target_none) {
        r.layer = layer != nullptr;
        return r;
    }
    r.layer = true;
    dsp::sampler::tagged_value v;
    {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock> hold(layer->get_automation_lock());
        v = layer->get_automation_value(item);
    }
    if (v.tag != dsp::sampler::tagged_value::tag_none && std::isfinite(v.value)) {
        r.has_value = true;
        r.value = float(v.value);
    }
    return r;
}

} // namespace VST::quendel
