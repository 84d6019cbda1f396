#pragma once
// The small option menus the MIDI editors share, bound to one integer of a model object:
// - midi_speed_menu: the playback speed, one item per speed, slow to fast, each holding the
//   speed code that the engine stores and plays (0 as written, 1 half, 2 double, 3 quarter,
//   4 four times); the subclasses bind it to a MIDI region, the step sequencer, the
//   arpeggiator or the browser's MIDI-file preview;
// - midi_mode_menu: a MIDI region's play mode, "sequence" 0 or "loop" 1.
// A bound value that no item holds shows an empty text and checks nothing; a choice always
// replaces the value. The automation-bound speed and input-quantize menus are in
// controls/automated_menus.h. GUI thread only.
#include <cstdint>
#include <string>

#include "controls/option_menu.h"

class sampler_engine;

namespace dsp::sampler {
class arpeggiator_dsp_module;
class step_sequenzer_midi_module;
}

namespace midi {
class midi_region;
}

namespace VST::quendel {

// get_text, prepare and item_selected of a menu bound through get_value / set_value.
class bound_int_menu : public platform::option_menu::menu_ex<int> {
public:
    explicit bound_int_menu(void* owner);

    // The short label of the item holding get_value(); empty when none does.
    std::string get_text() override;
    // Every check cleared, then the item holding get_value() checked.
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    // set_value with the item's value.
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;

    virtual int32_t get_value() = 0;
    virtual void set_value(int32_t value) = 0;
};

class midi_speed_menu : public bound_int_menu {
public:
    static constexpr int normal_speed = 0;
    static constexpr int half_speed = 1;
    static constexpr int double_speed = 2;
    static constexpr int quarter_speed = 3;
    static constexpr int four_times_speed = 4;

    // Extended: the quarter and four-times items are there as well.
    midi_speed_menu(void* owner, bool extended);

    const bool extended;
};

// The speed of the region the MIDI file view shows; unbound (null) while it shows none, when it
// reads -1 and ignores a choice. No change count is bumped.
class midi_edit_midi_speed_menu : public midi_speed_menu {
public:
    explicit midi_edit_midi_speed_menu(void* owner) : midi_speed_menu(owner, false) {}
    int32_t get_value() override;
    void set_value(int32_t speed) override;

    midi::midi_region* region = nullptr;
};

// The step sequencer's MIDI speed; a choice marks the module changed, so that it rebuilds its
// pattern.
class step_seq_midi_speed_menu : public midi_speed_menu {
public:
    step_seq_midi_speed_menu(void* owner, dsp::sampler::step_sequenzer_midi_module* module)
        : midi_speed_menu(owner, false), module(module) {}
    int32_t get_value() override;
    void set_value(int32_t speed) override;

    dsp::sampler::step_sequenzer_midi_module* module;
};

// The arpeggiator's speed, all five; a choice marks the module changed.
class arpeggiator_midi_speed_menu : public midi_speed_menu {
public:
    arpeggiator_midi_speed_menu(void* owner, dsp::sampler::arpeggiator_dsp_module* module)
        : midi_speed_menu(owner, true), module(module) {}
    int32_t get_value() override;
    void set_value(int32_t speed) override;

    dsp::sampler::arpeggiator_dsp_module* module;
};

// The speed of the content browser's MIDI-file preview: the project the engine holds at the
// time of each call.
class preview_midi_speed_menu : public midi_speed_menu {
public:
    // A null engine reads -1, which no item holds, and ignores writes.
    preview_midi_speed_menu(void* owner, sampler_engine* engine);

    int32_t get_value() override;
    void set_value(int32_t speed) override;

    sampler_engine* engine;
};

// "sequence" ("seq.") 0 and "loop" 1: the play mode of the region the MIDI file view shows;
// unbound as the speed menu is.
class midi_mode_menu : public bound_int_menu {
public:
    midi_mode_menu(void* owner, midi::midi_region* region);
    int32_t get_value() override;
    void set_value(int32_t mode) override;

    midi::midi_region* region;
};

} // namespace VST::quendel
