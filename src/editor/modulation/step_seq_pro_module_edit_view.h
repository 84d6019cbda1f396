#pragma once
// The step sequencer pro's view in the module rack: the arranger's chord, bank and keyswitch
// menus on a compact strip, four of its switches, the speed menu, the swing and the two counts
// (steps, group size). The counts are plain displays: the module's automatable parameters have
// no entries for them. The keyswitch menu shows or hides only when the view is built, opened or
// folded. Drops are refused. Open 229 rows, folded 18; no selected looks. GUI thread only.
#include <cstdint>

#include "editor/modulation/module_edit_view.h"
#include "modulation/step_sequenzer_pro_midi_module.h"

namespace VST::quendel {

class arranger_bank_option_menu;
class arranger_keyswitch_menu;
class chord_type_option_menu;

class step_seq_pro_module_edit_view : public module_edit_view {
public:
    static constexpr int32_t open_height_pixels = 229;
    static constexpr int32_t bypass_parameter = 15;
    static constexpr int32_t tag_presets = 7;
    static constexpr int32_t tag_midi_out = 11;
    static constexpr int32_t tag_continue = 12;
    static constexpr int32_t tag_latch = 13;
    static constexpr int32_t tag_key_velocity = 14;
    static constexpr int32_t tag_chord = 16;
    static constexpr int32_t tag_swing = 31;
    static constexpr int32_t tag_speed = 33;
    static constexpr int32_t tag_bank = 59;
    static constexpr int32_t tag_keyswitch = 60;
    static constexpr int32_t tag_step_count = 71;
    static constexpr int32_t tag_group_size = 72;
    // The input quantisation that hides the continue switch.
    static constexpr int32_t quantize_hiding_continue = 8;

    // The view of a module of type 9; none otherwise.
    static module_edit_view* create(const module_view_args& args);
    step_seq_pro_module_edit_view(const module_view_args& args, dsp::sampler::step_sequenzer_pro_midi_module& module);

    void update_controls() override;
    void enable_controls() override;
    // The open or the closed look (229 rows lower), drawn with the ground's key see-through,
    // and the module's name.
    void drawBackgroundRect(CDrawContext* context, const CRect& rect) override;
    // The idle pass: the values, without rebuilding the chord menu or showing and hiding.
    void update(CDrawContext* context) override;
    // 0x1003D: the controls read again, then 0x10027 to the editor.
    int32_t message(int32_t id, void* data) override;

    void onDragEnter(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) override;
    void onDragMove(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) override;
    void onDragLeave(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) override;
    bool onDrop(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) override;

    dsp::sampler::step_sequenzer_pro_midi_module& get_sequencer() const { return sequencer; }
    chord_type_option_menu* get_chord_menu() const { return chord_menu; }
    arranger_bank_option_menu* get_bank_menu() const { return bank_menu; }
    arranger_keyswitch_menu* get_keyswitch_menu() const { return keyswitch_menu; }

protected:
    void control_changed(platform::gui::CControl* control) override;

private:
    void refresh_values();

    dsp::sampler::step_sequenzer_pro_midi_module& sequencer;
    chord_type_option_menu* chord_menu = nullptr;
    arranger_bank_option_menu* bank_menu = nullptr;
    arranger_keyswitch_menu* keyswitch_menu = nullptr;
};

} // namespace VST::quendel
