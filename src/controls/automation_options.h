#pragma once
// The automation context menu: how the clicked control's parameter is driven (host parameter,
// MIDI controller, custom control), its learns, bypass, inversion, range and curve, and for the
// controls of a custom panel their MIDI note and colour. One menu per editor, retargeted by
// every automation-aware control before it pops it up and rebuilt on every pop-up from the
// engine's state; the chosen item becomes one command record for the engine.
//
// Item values are command x 65536 + a 16-bit argument; separators and submenu titles carry -1,
// the twelve pitch submenus -2. GUI thread only.
#include <array>
#include <cstdint>
#include <string>

#include "controls/automation_access.h"
#include "controls/option_menu.h"

namespace VST::quendel {

class automation_options_ex : public platform::option_menu::menu_ex<int> {
public:
    static constexpr int32_t command_unit = 0x10000;

    automation_options_ex(void* owner, automation_access* engine, bool offer_custom_learn,
                          bool offer_extended_entries);
    ~automation_options_ex() override;

    // Copies the target, looks up its assignments and learns and marks the used sources.
    void set_target(const automation_item& target, bool offer_custom_learn, bool offer_extended_entries);

    // Rebuilds the tree, then the check marks.
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    // One command record to the engine.
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;

    // The pitch name and octave of a MIDI note ("C3" for 60, "C-2" for 0); "--" outside 0..127.
    static std::string note_name(int32_t note);
    // The number a custom panel shows for a control index, knobs and buttons counted apart (1..64).
    static int32_t custom_control_number(int32_t index) { return (index / 16) * 8 + (index % 8) + 1; }
    // "slower 2x" .. "faster 4x" for -3..3 but 0, else "custom <n>x" (n = curve + 1, or - 1 below
    // 0); "custom --x" for a curve that is no number.
    static std::string curve_label(float curve);

    automation_item target;
    automation_item current;
    source_table used_host_parameters{};
    source_table used_midi_controllers{};
    source_table used_custom_controls{};
    bool offer_custom_learn;
    bool offer_extended_entries;
    automation_access* engine;
    int32_t assigned_host_parameter = -1;
    int32_t assigned_midi_controller = -1;
    int32_t assigned_custom_control = -1;
    bool host_learn_pending = false;
    bool midi_learn_pending = false;
    bool custom_learn_pending = false;

private:
    using node = platform::option_menu::node;

    void build();
    void clear_tree();
    void add_separator_line(node* parent);
    void add_source_submenu(const std::string& title, int32_t assigned, int32_t off_value, int32_t base,
                            const source_table& used);
    void add_custom_submenu(bool layer);
    void add_note_entries(const custom_control_info& control);
    void add_range_submenu();
    void add_curve_submenu();
    void add_colour_entries(bool layer);
    std::string custom_control_title(int32_t index, bool layer) const;
    void apply_checks();

    // The selected layer's custom controls, read at each build.
    std::array<custom_control_info, 128> controls_;
};

} // namespace VST::quendel
