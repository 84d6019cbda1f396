#pragma once
// The LFO's view in the module rack: its wave menu, its frequency (or, while tempo sync is on,
// its note value in the same place), the pulse width of the square wave, its time, the tempo
// sync switch and the module's retrigger switch. Open 45 rows, folded 18. GUI thread only.
#include <cstdint>

#include "editor/modulation/module_edit_view.h"
#include "modulation/lfo_dsp_module.h"

namespace VST::Controls {
class CVSTOnOffButton;
class vst_option_menu;
}

namespace VST::quendel {

class automation_param_display;
class automation_vst_option_menu;

class lfo_module_edit_view : public module_edit_view {
public:
    static constexpr int32_t open_height_pixels = 45;
    static constexpr int32_t tag_wave = 2;
    static constexpr int32_t tag_frequency = 3;
    static constexpr int32_t tag_pulse_width = 4;
    static constexpr int32_t tag_time = 6;
    static constexpr int32_t tag_retrigger = 7;
    static constexpr int32_t tag_sync = 26;
    static constexpr int32_t tag_note_value = 27;
    static constexpr int32_t tag_presets = 28;
    static constexpr int32_t bypass_parameter = 6;
    // 4.6 Hz.
    static constexpr float frequency_default = 0.023f;
    // The tempo-sync menu's default note value.
    static constexpr int32_t note_value_default = 11;

    // The view of a module of type 0 that is an LFO; none otherwise.
    static module_edit_view* create(const module_view_args& args);
    lfo_module_edit_view(const module_view_args& args, dsp::sampler::lfo_dsp_module& module);

    void update_controls() override;
    void enable_controls() override;

    VST::Controls::vst_option_menu* get_wave_menu() const { return wave_menu; }
    automation_param_display* get_frequency() const { return frequency; }
    automation_param_display* get_pulse_width() const { return pulse_width; }
    automation_param_display* get_time() const { return time; }
    VST::Controls::CVSTOnOffButton* get_retrigger() const { return retrigger; }
    VST::Controls::CVSTOnOffButton* get_sync() const { return sync; }
    automation_vst_option_menu* get_note_value() const { return note_value; }

protected:
    void control_changed(platform::gui::CControl* control) override;

private:
    dsp::sampler::lfo_dsp_module& lfo;
    VST::Controls::vst_option_menu* wave_menu = nullptr;
    automation_param_display* frequency = nullptr;
    automation_param_display* pulse_width = nullptr;
    automation_param_display* time = nullptr;
    VST::Controls::CVSTOnOffButton* retrigger = nullptr;
    VST::Controls::CVSTOnOffButton* sync = nullptr;
    automation_vst_option_menu* note_value = nullptr;
};

} // namespace VST::quendel
