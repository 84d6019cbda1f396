#pragma once
// The narrow view of the engine's automation that the automation menus and controls use: the
// values of targets, the assignments and learns that drive them, the commands of the
// automation menu and the selected layer's custom controls. engine_automation implements it
// over the sampler engine; tests use a fake. GUI thread only.
#include <array>
#include <cstdint>
#include <string>

#include "engine/automation/automation_item.h"

class sampler_engine;

namespace VST::quendel {

using dsp::sampler::automation_item;
using source_table = std::array<uint8_t, automation_item::source_count>;

// Flags bit 0: the target exists and has a value; bit 2: several objects, different values.
struct automation_reading {
    static constexpr int32_t has_value = 0x1;
    static constexpr int32_t multiple = 0x4;
    int32_t flags = 0;
    double value = 0.0;
};

struct automation_state {
    bool assigned = false;
    bool learning = false;
    bool bypassed = false;
};

// What the automation menu shows of one custom control of the selected layer.
struct custom_control_info {
    std::string name;
    int32_t note = -1;       // -1: none
    int32_t send_note = 0;   // the note bypass setting; 1: the note plays
    bool auto_note_off = false;
    int32_t colour = 0;
    bool note_learning = false;
};

// An obl_ control's read of its target on the selected layer.
struct layer_reading {
    bool layer = false;     // a layer was selected
    bool has_value = false; // its target answered
    float value = -2.0f;
    int32_t layer_id = 0;   // 0 without a layer
};

// A control that stands for an automatable target (the automation-aware controls): the
// editor asks it which one, to tell the host which of its parameters an edit changes.
class automated_control {
public:
    virtual const automation_item& get_automation_target() const = 0;

protected:
    ~automated_control() = default;
};

class automation_access {
public:
    virtual ~automation_access() = default;

    virtual void set_automation_value(const automation_item& target, float x) = 0;
    virtual automation_reading get_automation_value(const automation_item& target) = 0;
    virtual void mark_used_host_parameters(source_table& table) = 0;
    virtual void mark_used_sources(const automation_item& target, int32_t kind, source_table& table) = 0;
    // False when the target has no assignment of the kind (-1: any).
    virtual bool find_automation_assignment(const automation_item& target, int32_t kind, automation_item& found) = 0;
    virtual bool find_automation_learn(const automation_item& target, int32_t kind) = 0;
    virtual void apply_automation_command(const automation_item& command) = 0;
    virtual automation_state get_automation_state(const automation_item& target) = 0;

    // The selected layer's custom controls (128), false (nothing read) without one.
    virtual bool read_custom_controls(std::array<custom_control_info, 128>& controls) = 0;
    // The obl_ value flow on the selected layer: the layer's id goes into the item's layer word
    // (0 without a layer). Writing returns false, writing nothing, without a layer.
    virtual bool write_layer_value(automation_item& item, float value) = 0;
    virtual layer_reading read_layer_value(automation_item& item) = 0;
};

// Over the sampler engine (not owned). Lookups take the engine's critical section only for
// the selected layer and the assignment lookups; the layer's value calls run outside it.
class engine_automation : public automation_access {
public:
    explicit engine_automation(sampler_engine& engine) : engine_(engine) {}

    void set_automation_value(const automation_item& target, float x) override;
    automation_reading get_automation_value(const automation_item& target) override;
    void mark_used_host_parameters(source_table& table) override;
    void mark_used_sources(const automation_item& target, int32_t kind, source_table& table) override;
    bool find_automation_assignment(const automation_item& target, int32_t kind, automation_item& found) override;
    bool find_automation_learn(const automation_item& target, int32_t kind) override;
    void apply_automation_command(const automation_item& command) override;
    automation_state get_automation_state(const automation_item& target) override;
    bool read_custom_controls(std::array<custom_control_info, 128>& controls) override;
    bool write_layer_value(automation_item& item, float value) override;
    layer_reading read_layer_value(automation_item& item) override;

private:
    sampler_engine& engine_;
};

} // namespace VST::quendel
