#pragma once
// The step modulator's view in the module rack (its class name notwithstanding; the step
// sequencer has step_seq2_module_edit_view): the loop menu, the rate (or, with tempo sync on,
// a note value in the same place), the delay, the smoothing and the swing, the number of
// steps, the bipolar, module, tempo-sync and song-position switches, the step display and two
// readouts under it that show the number and the value of the step under the pointer while
// the user draws. Open 156 rows, folded 18. GUI thread only; what it writes are the module's
// shared fields.
#include <cstdint>

#include "editor/modulation/module_edit_view.h"
#include "modulation/step_modulator_module.h"

namespace VST::Controls {
class CVSTOnOffButton;
class CVSTParamDisplayDeluxe;
class vst_option_menu;
}

namespace VST::quendel {

class automation_on_off_button;
class automation_param_display;
class automation_vst_option_menu;
class step_mod_display;

class step_seq_module_edit_view : public module_edit_view {
public:
    static constexpr int32_t open_height_pixels = 156;
    static constexpr int32_t tag_loop = 2;
    static constexpr int32_t tag_speed = 3;
    static constexpr int32_t tag_delay = 6;
    static constexpr int32_t tag_switch = 7;
    static constexpr int32_t tag_bipolar = 10;
    static constexpr int32_t tag_step_count = 12;
    static constexpr int32_t tag_step_value = 14;
    static constexpr int32_t tag_sync = 26;
    static constexpr int32_t tag_sync_note = 27;
    static constexpr int32_t tag_presets = 28;
    static constexpr int32_t tag_smoothing = 29;
    static constexpr int32_t tag_step_number = 30;
    static constexpr int32_t tag_swing = 31;
    static constexpr int32_t tag_song_position = 32;
    static constexpr int32_t bypass_parameter = 9;
    static constexpr int32_t message_base = 0x10000;
    // 1 Hz, 16 steps.
    static constexpr float speed_default = 0.005f;
    static constexpr float step_count_default = 15.0f / 127.0f;
    static constexpr int32_t sync_note_default = 11;
    // What the readouts show while nothing is drawn: nothing.
    static constexpr float readout_empty = -2.0f;

    // The view of a module of type 4 that is a step modulator; none otherwise.
    static module_edit_view* create(const module_view_args& args);
    step_seq_module_edit_view(const module_view_args& args, dsp::sampler::step_sequenzer_modifier_module& module);

    void update_controls() override;
    void enable_controls() override;
    // The display's readout messages, then the base's.
    int32_t message(int32_t id, void* data) override;

    step_mod_display* get_display() const { return display; }
    VST::Controls::vst_option_menu* get_loop_menu() const { return loop_menu; }
    automation_param_display* get_speed() const { return speed; }
    automation_param_display* get_delay() const { return delay; }
    automation_param_display* get_step_count() const { return step_count; }
    automation_param_display* get_smoothing() const { return smoothing; }
    automation_param_display* get_swing() const { return swing; }
    automation_vst_option_menu* get_sync_note() const { return sync_note; }
    VST::Controls::CVSTParamDisplayDeluxe* get_step_value() const { return step_value; }
    VST::Controls::CVSTParamDisplayDeluxe* get_step_number() const { return step_number; }

protected:
    void control_changed(platform::gui::CControl* control) override;

private:
    dsp::sampler::step_sequenzer_modifier_module& steps;
    VST::Controls::vst_option_menu* loop_menu = nullptr;
    automation_param_display* speed = nullptr;
    automation_param_display* delay = nullptr;
    VST::Controls::CVSTOnOffButton* module_switch = nullptr;
    automation_on_off_button* sync = nullptr;
    automation_vst_option_menu* sync_note = nullptr;
    step_mod_display* display = nullptr;
    VST::Controls::CVSTOnOffButton* bipolar = nullptr;
    automation_param_display* step_count = nullptr;
    VST::Controls::CVSTParamDisplayDeluxe* step_value = nullptr;
    automation_param_display* smoothing = nullptr;
    VST::Controls::CVSTParamDisplayDeluxe* step_number = nullptr;
    automation_param_display* swing = nullptr;
    VST::Controls::CVSTOnOffButton* song_position = nullptr;
};

// A readout under a step display: display only, on the view's own ground at its place, the
// shared looks at (242, 52) and (242, 66), empty at -2.
VST::Controls::CVSTParamDisplayDeluxe* make_step_readout(module_edit_view& view, CBitmap* ground, const CRect& rect,
                                                         int32_t tag, double range, double steps,
                                                         VST::Controls::string_convert format, double offset,
                                                         const std::string& font, int32_t font_size,
                                                         const CColor& text, const CColor& display);

// The step display's messages (offsets 1 to 4 from its base) into the two readouts; false for
// any other offset.
bool step_readout_message(int32_t offset, void* data, VST::Controls::CVSTParamDisplayDeluxe& value,
                          VST::Controls::CVSTParamDisplayDeluxe& number);

} // namespace VST::quendel
