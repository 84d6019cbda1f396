#pragma once
// The automation page's stand-in for the engine: every target the page's controls stand for
// is given a state (not assigned, assigned to MIDI controller 7, that assignment bypassed, or
// a MIDI learn waiting) and a value, which is also its value on the selected layer. Menu
// commands change nothing: the page shows fixed states.
#include <cstdint>
#include <map>

#include "control_gallery.h"
#include "controls/automation_access.h"

namespace control_gallery {

enum class automation_look { not_assigned, assigned, bypassed, learning };

class gallery_automation : public page_state, public VST::quendel::automation_access {
public:
    using automation_item = VST::quendel::automation_item;

    static constexpr int32_t controller = 7; // the MIDI controller the assignments use

    // A new target of the layer with this look and value.
    automation_item add_target(automation_look look, float value) {
        automation_item t;
        t.target_type = automation_item::target_layer_value;
        t.parameter = next_parameter_++;
        targets_[t.parameter] = {look, value};
        return t;
    }

    void set_automation_value(const automation_item& target, float x) override { value_of(target) = x; }
    VST::quendel::automation_reading get_automation_value(const automation_item& target) override {
        const auto found = targets_.find(target.parameter);
        if (found == targets_.end()) return {};
        return {VST::quendel::automation_reading::has_value, double(found->second.value)};
    }
    void mark_used_host_parameters(VST::quendel::source_table&) override {}
    void mark_used_sources(const automation_item&, int32_t kind, VST::quendel::source_table& table) override {
        if (kind != automation_item::kind_midi) return;
        for (const auto& [parameter, t] : targets_)
            if (t.look == automation_look::assigned || t.look == automation_look::bypassed)
                table[std::size_t(controller)] = 1;
    }
    bool find_automation_assignment(const automation_item& target, int32_t kind, automation_item& found) override {
        const automation_look look = look_of(target);
        if (look != automation_look::assigned && look != automation_look::bypassed) return false;
        if (kind != automation_item::kind_any && kind != automation_item::kind_midi) return false;
        found = target;
        found.kind = automation_item::kind_midi;
        found.source_number = controller;
        found.flags = look == automation_look::bypassed ? automation_item::flag_bypass : 0;
        return true;
    }
    bool find_automation_learn(const automation_item& target, int32_t kind) override {
        return look_of(target) == automation_look::learning &&
               (kind == automation_item::kind_any || kind == automation_item::kind_midi);
    }
    void apply_automation_command(const automation_item&) override {}
    VST::quendel::automation_state get_automation_state(const automation_item& target) override {
        const automation_look look = look_of(target);
        VST::quendel::automation_state s;
        s.assigned = look == automation_look::assigned || look == automation_look::bypassed;
        s.bypassed = look == automation_look::bypassed;
        s.learning = look == automation_look::learning;
        return s;
    }
    bool read_custom_controls(std::array<VST::quendel::custom_control_info, 128>&) override { return false; }
    bool write_layer_value(automation_item& item, float value) override {
        item.layer_id = layer_id;
        value_of(item) = value;
        return true;
    }
    VST::quendel::layer_reading read_layer_value(automation_item& item) override {
        item.layer_id = layer_id;
        VST::quendel::layer_reading r;
        r.layer = true;
        r.layer_id = layer_id;
        const auto found = targets_.find(item.parameter);
        r.has_value = found != targets_.end();
        if (r.has_value) r.value = found->second.value;
        return r;
    }

    static constexpr int32_t layer_id = 1;

private:
    struct target_state {
        automation_look look = automation_look::not_assigned;
        float value = 0.0f;
    };

    automation_look look_of(const automation_item& target) const {
        const auto found = targets_.find(target.parameter);
        return found == targets_.end() ? automation_look::not_assigned : found->second.look;
    }
    float& value_of(const automation_item& target) { return targets_[target.parameter].value; }

    std::map<int32_t, target_state> targets_;
    int32_t next_parameter_ = 1;
};

} // namespace control_gallery
