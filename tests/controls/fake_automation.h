#pragma once
// A fake of the engine's automation for the menu and control tests: assignments, learns,
// values and the selected layer's custom controls set by the test; every command, value write
// and layer write recorded.
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "controls/automation_access.h"

namespace automation_test {

using VST::quendel::automation_item;

inline automation_item target_of(int32_t parameter, int32_t type = automation_item::target_layer_value) {
    automation_item t;
    t.target_type = type;
    t.parameter = parameter;
    return t;
}

class fake_automation : public VST::quendel::automation_access {
public:
    fake_automation() {
        assignments.reserve(64); // assign hands out references
        for (int32_t i = 0; i < 128; ++i) controls[std::size_t(i)].name.clear();
    }

    void set_automation_value(const automation_item& target, float x) override {
        writes.emplace_back(target, x);
        reading = {1, x};
    }
    VST::quendel::automation_reading get_automation_value(const automation_item&) override {
        ++reads;
        return reading;
    }
    void mark_used_host_parameters(VST::quendel::source_table& table) override { mark(table, 0); }
    void mark_used_sources(const automation_item&, int32_t kind, VST::quendel::source_table& table) override {
        mark(table, kind);
    }
    bool find_automation_assignment(const automation_item& target, int32_t kind, automation_item& found) override {
        for (const automation_item& a : assignments)
            if ((kind == -1 || a.kind == kind) && a.same_target(target)) {
                found = a;
                return true;
            }
        return false;
    }
    bool find_automation_learn(const automation_item& target, int32_t kind) override {
        for (const automation_item& l : learns)
            if ((kind == -1 || l.kind == kind) && l.same_target(target)) return true;
        return false;
    }
    // Learn commands toggle a learn as the engine does; everything is recorded.
    void apply_automation_command(const automation_item& command) override {
        commands.push_back(command);
        if (on_command) on_command();
        if (command.kind == 3 || command.kind == 13 || command.kind == 14) {
            const int32_t kind = command.kind == 3 ? 1 : command.kind == 13 ? 0 : 2;
            for (auto it = learns.begin(); it != learns.end(); ++it)
                if (it->kind == kind && it->same_target(command)) {
                    learns.erase(it);
                    return;
                }
            automation_item learn = command;
            learn.kind = kind;
            learns.push_back(learn);
        }
    }
    VST::quendel::automation_state get_automation_state(const automation_item& target) override {
        automation_item found;
        VST::quendel::automation_state s;
        s.assigned = find_automation_assignment(target, -1, found);
        s.learning = find_automation_learn(target, -1);
        s.bypassed = s.assigned && found.has_flag(automation_item::flag_bypass);
        return s;
    }
    bool read_custom_controls(std::array<VST::quendel::custom_control_info, 128>& out) override {
        if (!layer_selected) return false;
        out = controls;
        return true;
    }
    bool write_layer_value(automation_item& item, float value) override {
        item.layer_id = layer_selected ? layer_id : 0;
        if (!layer_selected) return false;
        layer_writes.emplace_back(item, value);
        layer_value = value;
        layer_has_value = true;
        return true;
    }
    VST::quendel::layer_reading read_layer_value(automation_item& item) override {
        item.layer_id = layer_selected ? layer_id : 0;
        VST::quendel::layer_reading r;
        r.layer = layer_selected;
        r.layer_id = item.layer_id;
        if (layer_selected && layer_has_value) {
            r.has_value = true;
            r.value = layer_value;
        }
        return r;
    }

    automation_item& assign(int32_t kind, int32_t number, const automation_item& target) {
        automation_item a = target;
        a.kind = kind;
        a.source_number = number;
        assignments.push_back(a);
        return assignments.back();
    }

    std::vector<automation_item> assignments;
    std::vector<automation_item> learns;
    VST::quendel::automation_reading reading;
    int reads = 0;
    std::vector<std::pair<automation_item, float>> writes;
    std::vector<automation_item> commands;
    std::function<void()> on_command; // an item action of the test
    bool layer_selected = true;
    int32_t layer_id = 5;
    std::array<VST::quendel::custom_control_info, 128> controls;
    float layer_value = 0.0f;
    bool layer_has_value = false;
    std::vector<std::pair<automation_item, float>> layer_writes;

private:
    // Marks what the assignments use, out-of-range numbers left out as the engine does.
    void mark(VST::quendel::source_table& table, int32_t kind) const {
        for (const automation_item& a : assignments)
            if (a.kind == kind && a.source_number >= 0 && a.source_number < 128) table[std::size_t(a.source_number)] = 1;
    }
};

} // namespace automation_test
