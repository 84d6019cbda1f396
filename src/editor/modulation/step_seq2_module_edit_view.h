#pragma once
// The step sequencer's view in the module rack: the loop menu, four switches, the note value of
// one step, a second note value with "off" and the amount beside it, the MIDI speed menu, the
// number of steps, the beat grid of the display, the step display and two readouts that show
// the number and the velocity of the step under the pointer while the user draws. Every
// setting it writes, the header's bits aside, marks the module changed, so that the module
// rebuilds its pattern before its next note. Open 119 rows, folded 18; its ground has no
// selected looks. GUI thread only.
#include <cstdint>

#include "editor/modulation/module_edit_view.h"
#include "modulation/step_sequenzer_midi_module.h"

namespace VST::Controls {
class CVSTOnOffButton;
class CVSTParamDisplayDeluxe;
class vst_option_menu;
}

namespace VST::quendel {

class automation_param_display;
class automation_vst_option_menu;
class step_seq_display;

class step_seq2_module_edit_view : public module_edit_view {
public:
    static constexpr int32_t open_height_pixels = 119;
    static constexpr int32_t tag_loop = 2;
    static constexpr int32_t tag_sync_value = 6;
    static constexpr int32_t tag_live = 26;
    static constexpr int32_t tag_step_note = 27;
    static constexpr int32_t tag_presets = 28;
    static constexpr int32_t tag_step_count = 12;
    static constexpr int32_t tag_velocity = 14;
    static constexpr int32_t tag_step_number = 30;
    static constexpr int32_t tag_amount = 31;
    static constexpr int32_t tag_start_on_beat = 32;
    static constexpr int32_t tag_speed = 33;
    static constexpr int32_t tag_grid = 34;
    static constexpr int32_t tag_midi_out = 35;
    static constexpr int32_t tag_single_notes = 36;
    static constexpr int32_t bypass_parameter = 7;
    static constexpr int32_t message_base = 0x10000;
    static constexpr float step_count_default = 15.0f / 63.0f;
    static constexpr float grid_default = 0.2f;
    static constexpr int32_t sync_value_default = 0;
    static constexpr int32_t step_note_default = 17;

    // The view of a module of type 5 that is a step sequencer; none otherwise.
    static module_edit_view* create(const module_view_args& args);
    step_seq2_module_edit_view(const module_view_args& args, dsp::sampler::step_sequenzer_midi_module& module);

    void update_controls() override;
    void enable_controls() override;
    int32_t message(int32_t id, void* data) override;

    step_seq_display* get_display() const { return display; }
    VST::Controls::vst_option_menu* get_loop_menu() const { return loop_menu; }
    VST::Controls::vst_option_menu* get_speed_menu() const { return speed_menu; }
    automation_vst_option_menu* get_sync_value() const { return sync_value; }
    automation_vst_option_menu* get_step_note() const { return step_note; }
    VST::Controls::CVSTParamDisplayDeluxe* get_velocity() const { return velocity; }
    VST::Controls::CVSTParamDisplayDeluxe* get_step_number() const { return step_number; }

protected:
    void control_changed(platform::gui::CControl* control) override;

private:
    dsp::sampler::step_sequenzer_midi_module& sequencer;
    VST::Controls::vst_option_menu* loop_menu = nullptr;
    automation_vst_option_menu* sync_value = nullptr;
    VST::Controls::CVSTOnOffButton* live = nullptr;
    automation_vst_option_menu* step_note = nullptr;
    step_seq_display* display = nullptr;
    automation_param_display* step_count = nullptr;
    VST::Controls::CVSTParamDisplayDeluxe* velocity = nullptr;
    VST::Controls::CVSTParamDisplayDeluxe* step_number = nullptr;
    automation_param_display* amount = nullptr;
    VST::Controls::CVSTOnOffButton* start_on_beat = nullptr;
    VST::Controls::vst_option_menu* speed_menu = nullptr;
    automation_param_display* grid = nullptr;
    VST::Controls::CVSTOnOffButton* midi_out = nullptr;
    VST::Controls::CVSTOnOffButton* single_notes = nullptr;
};

} // namespace VST::quendel
