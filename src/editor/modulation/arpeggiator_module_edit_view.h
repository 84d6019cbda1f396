#pragma once
// The arpeggiator's view in the module rack: under the header (the MIDI-out switch, the loop
// menu, the presets) the velocity switch and offset, the octaves and the mode; the MIDI-file
// control; then the sync switch, the speed, the start delay and the swing. While a MIDI file
// plays (in use, not bypassed) the octaves and the mode step aside. Files dropped onto the view
// are imported as the MIDI-file menu imports them. Open 85 rows, folded 18; its ground holds
// the selected looks. GUI thread only.
#include <cstdint>

#include "editor/modulation/module_edit_view.h"
#include "modulation/arpeggiator_dsp_module.h"

namespace VST::Controls {
class CVSTOnOffButton;
class vst_option_menu;
}

namespace VST::quendel {

class arpeggiato_midi_import;
class arpeggiator_import_option_menu;
class automation_vst_option_menu;

// The arpeggiator's note orders; "none" (0) is hidden from the pop-up but named in the text.
class arpeggiator_mode_option_menu : public platform::option_menu::menu_ex<int> {
public:
    arpeggiator_mode_option_menu(void* owner, dsp::sampler::arpeggiator_dsp_module* module,
                                 VST::Controls::CVSTControlListener* listener);

    std::string get_text() override;
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;

    dsp::sampler::arpeggiator_dsp_module* module;
    VST::Controls::CVSTControlListener* listener;
};

class arpeggiator_module_edit_view : public module_edit_view {
public:
    static constexpr int32_t open_height_pixels = 85;
    static constexpr int32_t bypass_parameter = 7;
    static constexpr int32_t tag_loop = 2;
    static constexpr int32_t tag_start_delay = 6;
    static constexpr int32_t tag_octaves = 12;
    static constexpr int32_t tag_presets = 28;
    static constexpr int32_t tag_swing = 31;
    static constexpr int32_t tag_sync = 32;
    static constexpr int32_t tag_speed = 33;
    static constexpr int32_t tag_mode = 34;
    static constexpr int32_t tag_midi_file = 35;
    static constexpr int32_t tag_midi_out = 45;
    static constexpr int32_t tag_played_velocity = 46;
    static constexpr int32_t tag_velocity = 47;
    static constexpr int32_t speed_parameter = 10;
    static constexpr int32_t mode_parameter = 9;

    // The automation value of a speed: its place among 1/4 x, 1/2 x, 1 x, 2 x, 4 x over 4.
    static float speed_automation_value(int32_t speed);

    // The view of a module of type 6 that is an arpeggiator; none otherwise.
    static module_edit_view* create(const module_view_args& args);
    arpeggiator_module_edit_view(const module_view_args& args, dsp::sampler::arpeggiator_dsp_module& module);

    void update_controls() override;
    void enable_controls() override;

    // Drops: a Standard MIDI File among the dragged items is imported.
    void onDragEnter(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) override;
    void onDragMove(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) override;
    void onDragLeave(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) override;
    bool onDrop(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) override;

    dsp::sampler::arpeggiator_dsp_module& get_arpeggiator() const { return arpeggiator; }
    arpeggiato_midi_import* get_midi_file_control() const { return midi_file; }
    arpeggiator_import_option_menu* get_midi_file_menu() const { return midi_file_menu; }
    VST::Controls::vst_option_menu* get_loop_control() const { return loop_control; }
    automation_vst_option_menu* get_speed_control() const { return speed_control; }
    automation_vst_option_menu* get_mode_control() const { return mode_control; }

protected:
    void control_changed(platform::gui::CControl* control) override;

private:
    dsp::sampler::arpeggiator_dsp_module& arpeggiator;
    VST::Controls::vst_option_menu* loop_control = nullptr;
    automation_vst_option_menu* start_delay = nullptr;
    automation_param_display* octaves = nullptr;
    automation_param_display* swing = nullptr;
    automation_on_off_button* sync = nullptr;
    automation_vst_option_menu* speed_control = nullptr;
    automation_vst_option_menu* mode_control = nullptr;
    arpeggiato_midi_import* midi_file = nullptr;
    arpeggiator_import_option_menu* midi_file_menu = nullptr;
    VST::Controls::CVSTOnOffButton* midi_out = nullptr;
    VST::Controls::CVSTOnOffButton* played_velocity = nullptr;
    automation_param_display* velocity = nullptr;
};

} // namespace VST::quendel
