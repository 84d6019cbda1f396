#pragma once
// The arranger's view in the module rack, in three looks: closed (the header), open (the
// recognised chord, the info text, the key, the input quantisation and two switches) and
// expanded (the bank, keyswitch, mode and chord menus, the MIDI file of the edited slot and the
// performance settings: velocities, grid, swing, randomisation, note omission and length,
// transpose, the velocity window and speed). Open and expanded are the module's own bits, so a
// reloaded module reopens in the look it had. A MIDI file dropped onto the view goes to the
// edited slot. The view writes the module's fields directly; it raises no changed flag.
// Its ground (bitmap 108) holds the open look (98 rows), the expanded one (293) and the closed
// one (18) below each other. GUI thread only.
#include <cstdint>

#include "editor/modulation/module_edit_view.h"
#include "modulation/arranger_dsp_module.h"

namespace VST::Controls {
class CVSTImageControl;
class CVSTOnOffButton;
class text_edit;
class vst_option_menu;
}

namespace VST::quendel {

class arranger_bank_option_menu;
class arranger_import_option_menu;
class arranger_keyswitch_menu;
class arranger_midi_import;
class arranger_mode_option_menu;
class automation_vst_option_menu;
class chord_type_option_menu;
class key_type_option_menu;

class arranger_module_edit_view : public module_edit_view {
public:
    static constexpr int32_t open_height_pixels = 98;
    static constexpr int32_t expanded_height_pixels = 293;
    static constexpr int32_t bypass_parameter = 15;
    static constexpr int32_t tag_expand = 4;
    static constexpr int32_t tag_presets = 7;
    static constexpr int32_t tag_midi_out = 11;
    static constexpr int32_t tag_continue = 12;
    static constexpr int32_t tag_latch = 13;
    static constexpr int32_t tag_key_velocity = 14;
    static constexpr int32_t tag_chord = 16;
    static constexpr int32_t tag_midi_file = 17;
    static constexpr int32_t tag_chord_label = 18;
    static constexpr int32_t tag_mode = 19;
    static constexpr int32_t tag_input_quantize = 20;
    static constexpr int32_t tag_window_low = 21;
    static constexpr int32_t tag_window_high = 22;
    static constexpr int32_t tag_output_low = 23;
    static constexpr int32_t tag_output_high = 24;
    static constexpr int32_t tag_grid = 25;
    static constexpr int32_t tag_timing_random = 26;
    static constexpr int32_t tag_velocity_random = 27;
    static constexpr int32_t tag_note_omission = 28;
    static constexpr int32_t tag_transpose = 29;
    static constexpr int32_t tag_velocity_offset = 30;
    static constexpr int32_t tag_swing = 31;
    static constexpr int32_t tag_note_length = 32;
    static constexpr int32_t tag_speed = 33;
    static constexpr int32_t tag_follow = 34;
    static constexpr int32_t tag_octave_follow = 35;
    static constexpr int32_t tag_info = 36;
    static constexpr int32_t tag_key = 39;
    static constexpr int32_t tag_bank = 59;
    static constexpr int32_t tag_keyswitch = 60;
    static constexpr int32_t info_length = 64;
    static constexpr int32_t chord_label_length = 128;

    // The view of a module of type 7 that is an arranger; none otherwise.
    static module_edit_view* create(const module_view_args& args);
    arranger_module_edit_view(const module_view_args& args, dsp::sampler::arranger_dsp_module& module);

    // Every control read from the module, the chord menu rebuilt, the info text and chord label.
    void update_controls() override;
    void enable_controls() override;
    // 18 closed, 293 expanded, 98 open.
    int32_t get_height() const override;
    void drawBackgroundRect(CDrawContext* context, const CRect& rect) override;
    // The idle pass: the values and the chord label, without rebuilding the chord menu or
    // overwriting an info text being typed.
    void update(CDrawContext* context) override;
    // 0x1003D: every control read again, then 0x10027 to the editor.
    int32_t message(int32_t id, void* data) override;

    // The recognised chord: "- -", the note name, its octave in single mode, the type's name.
    void update_chord_label();
    static std::string chord_label_text(const midi::chord& chord, int32_t mode);

    // Drops: the first Standard MIDI File goes to the edited slot.
    void onDragEnter(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) override;
    void onDragMove(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) override;
    void onDragLeave(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) override;
    bool onDrop(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) override;

    dsp::sampler::arranger_dsp_module& get_arranger() const { return arranger; }
    chord_type_option_menu* get_chord_menu() const { return chord_menu; }
    arranger_bank_option_menu* get_bank_menu() const { return bank_menu; }
    arranger_mode_option_menu* get_mode_menu() const { return mode_menu; }
    arranger_keyswitch_menu* get_keyswitch_menu() const { return keyswitch_menu; }
    key_type_option_menu* get_key_menu() const { return key_menu; }
    arranger_import_option_menu* get_midi_file_menu() const { return midi_file_menu; }
    VST::Controls::text_edit* get_chord_label() const { return chord_label; }
    VST::Controls::text_edit* get_info_field() const { return info; }
    VST::Controls::CVSTImageControl* get_keyswitch_caption() const { return keyswitch_caption; }
    bool is_expanded() const;

protected:
    void control_changed(platform::gui::CControl* control) override;

private:
    void refresh_values();
    automation_param_display* add_display(int32_t tag, const CRect& rect, int32_t parameter, double range,
                                          double minimum, double steps, double drag,
                                          VST::Controls::string_convert format, const CPoint& ground,
                                          const CPoint& text_offset);
    VST::Controls::vst_option_menu* add_menu(const CRect& rect, int32_t tag, platform::option_menu::menu* menu,
                                             const CPoint& look, const CPoint& pressed, const char* text);
    automation_vst_option_menu* add_automated_menu(const CRect& rect, int32_t tag, int32_t parameter,
                                                   platform::option_menu::menu* menu, const CPoint& look,
                                                   const CPoint& pressed, const char* text);
    VST::Controls::text_edit* add_text(const CRect& rect, int32_t tag, const CPoint& ground, int32_t length,
                                       int32_t font_size, const CColor& colour, bool editable);
    CPoint ground_point(const CPoint& p) const;

    dsp::sampler::arranger_dsp_module& arranger;
    chord_type_option_menu* chord_menu = nullptr;
    arranger_bank_option_menu* bank_menu = nullptr;
    arranger_mode_option_menu* mode_menu = nullptr;
    arranger_keyswitch_menu* keyswitch_menu = nullptr;
    key_type_option_menu* key_menu = nullptr;
    arranger_import_option_menu* midi_file_menu = nullptr;
    VST::Controls::text_edit* chord_label = nullptr;
    VST::Controls::text_edit* info = nullptr;
    VST::Controls::CVSTImageControl* keyswitch_caption = nullptr;
    arranger_midi_import* midi_file = nullptr;
};

} // namespace VST::quendel
