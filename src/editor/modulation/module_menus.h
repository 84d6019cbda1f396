#pragma once
// The option menus of the modulation page and its module views:
// - modules_edit_select, the edit-scope menu: which entry of the selected layer's section list
//   the modulation editors work on (the whole layer, an alternate or a section), and the
//   selection and deselection of groups of sections;
// - lfo_type_option_menu, the LFO's wave;
// - step_mod_type_option_menu, the loop mode, with its menus for the step sequencer 2, the
//   step modulator and the arpeggiator.
// Also here: what the editor does with the edit scope after the menu's event 0x10014.
// GUI thread only.
#include <cstdint>
#include <string>
#include <utility>

#include "controls/option_menu.h"
#include "controls/vst_control.h"

class sampler_engine;

namespace dsp::sampler {
class arpeggiator_dsp_module;
class lfo_dsp_module;
class step_sequenzer_midi_module;
class step_sequenzer_modifier_module;
}

namespace VST::quendel {

class module_rack;

inline constexpr int32_t message_modulation_scope_changed = 0x10014;

// ---- int menus that show one value of a module -------------------------------------------------

// The short label of the first item (depth first) holding the value; empty when none does.
std::string short_label_of_value(platform::option_menu::menu_ex<int>& menu, int value);
// Every check mark cleared, then the item holding the value checked (none when no item does).
void check_only_value(platform::option_menu::menu_ex<int>& menu, int value);

// "sine" 1, "triangle" 2, "square" 3, "saw" 4, "random" 5: the LFO's waveform, read and written
// by the menu itself (no changed flag, no event).
class lfo_type_option_menu : public platform::option_menu::menu_ex<int> {
public:
    lfo_type_option_menu(void* owner, dsp::sampler::lfo_dsp_module* module, VST::Controls::CVSTControlListener* view);

    std::string get_text() override;
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;

    dsp::sampler::lfo_dsp_module* const module;
    VST::Controls::CVSTControlListener* const view;
};

// "loop forward" ("loop") 0, with the forward/backward flag "loop forward/backward" ("loop FB")
// 1, and "no loop" 2; the subclass reads and writes the module's loop mode.
class step_mod_type_option_menu : public platform::option_menu::menu_ex<int> {
public:
    static constexpr int loop_forward = 0;
    static constexpr int loop_forward_backward = 1;
    static constexpr int no_loop = 2;

    step_mod_type_option_menu(void* owner, bool forward_backward);

    std::string get_text() override;
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;

    virtual int32_t get_value() = 0;
    virtual void set_value(int32_t mode) = 0;

    const bool forward_backward;
};

// The step sequencer 2's: two items; a choice marks the module changed, so that its next block
// rebuilds the pattern.
class step_seq_loop_menu : public step_mod_type_option_menu {
public:
    explicit step_seq_loop_menu(void* owner) : step_mod_type_option_menu(owner, false) {}
    int32_t get_value() override;
    void set_value(int32_t mode) override;

    dsp::sampler::step_sequenzer_midi_module* module = nullptr;
};

// The step modulator's: three items; its modulators read the mode as it is.
class step_mod_loop_menu : public step_mod_type_option_menu {
public:
    explicit step_mod_loop_menu(void* owner) : step_mod_type_option_menu(owner, true) {}
    int32_t get_value() override;
    void set_value(int32_t mode) override;

    dsp::sampler::step_sequenzer_modifier_module* module = nullptr;
};

// The arpeggiator's: two items; a choice marks the module changed.
class arpeggiator_loop_menu : public step_mod_type_option_menu {
public:
    explicit arpeggiator_loop_menu(void* owner) : step_mod_type_option_menu(owner, false) {}
    int32_t get_value() override;
    void set_value(int32_t mode) override;

    dsp::sampler::arpeggiator_dsp_module* module = nullptr;
};

// ---- the edit scope ------------------------------------------------------------------------------

// Items carry (command, id): command 0 selects the one entry with the id; the negative commands
// select or deselect groups (-2/-3 the alternates' entries, -4/-5 the sections, -6/-7 those of
// one alternate, -8/-9 the free sections, -11/-12 those that belong to any alternate).
class modules_edit_select : public platform::option_menu::menu_ex<std::pair<int, int>> {
public:
    static constexpr const char* separator_label = "---------";

    modules_edit_select(VST::Controls::CVSTControlListener* event_target, void* owner, sampler_engine* engine);

    // The items, built anew from the selected layer every time the menu opens; none without one.
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    // The command on the selected layer's edit selection, then 0x10014 (argument 0) to the event
    // target; a command that changed nothing (an id no entry has, no layer) sends nothing.
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;

    VST::Controls::CVSTControlListener* const event_target;
    sampler_engine* const engine;
};

// What the editor shows after 0x10014: with exactly one edit-selected entry of the selected
// layer's section list, the rack shows the modules of that entry's modulation list; otherwise
// (several, none, no layer) the rack is cleared.
void show_edited_scope(sampler_engine& engine, module_rack& rack);

} // namespace VST::quendel
