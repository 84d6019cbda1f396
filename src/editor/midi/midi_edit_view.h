#pragma once
// The zone page's view of one MIDI-file zone, shown in place of the sample editor while that
// zone is the only one selected: the region's time signature, transpose and velocity offset,
// speed and play mode, start and end as bars, beats and ticks, its two velocity windows and
// the zone's two tempo-sync settings, with the layer's settings for playing MIDI-file zones
// (input quantisation, the play switches, swing and the three randomisations). The view is its
// controls' listener and writes every change straight into the region or the layer; the
// automation-bound controls write their targets themselves.
//
// The region and the layer are not owned: the editor hands them in with set_region while the
// zone is selected and takes them back with clear_region. GUI thread only.
#include <cstdint>
#include <string>

#include "controls/automation_access.h"
#include "controls/automation_options.h"
#include "controls/vst_control.h"
#include "editor/core/view_bindings.h"
#include "gui/view_container.h"

namespace dsp::sampler {
class layer_audio;
}
namespace midi {
class midi_region;
}

namespace VST::Controls {
class CVSTOnOffButton;
class CVSTParamDisplayDeluxe;
class text_edit;
class vst_option_menu;
}

namespace VST::quendel {

class automation_on_off_button;
class automation_param_display;
class automation_vst_option_menu;
class measure_bar_position_display;
class midi_edit_midi_speed_menu;
class midi_mode_menu;
class time_sync_menu;

using platform::gui::CBitmap;
using platform::gui::CColor;
using platform::gui::CPoint;
using platform::gui::CRect;

// The denominator display's step: from x to the next power of two above or below it (from 4 to
// 8 or 2, from 3 to 8 or 2), over the display's step count n. A value of 0 or below steps from 2.
double pow2_step(double direction, double value, double steps, double offset);

// What the editor's construction hands the view.
struct midi_edit_view_setup {
    CRect rect{0, 0, 573, 221};
    CBitmap* background = nullptr;    // bitmap 93, the page
    CBitmap* controls = nullptr;      // bitmap 21, the switches' and menus' looks
    CBitmap* page_buttons = nullptr;  // bitmap 2
    CPoint background_origin;
    std::string font_name = "DAZEvorAderizezu";
    int32_t font_size = 8;
    CColor text_colour{0, 0, 0, 255};
    CColor back_colour{0, 0, 0, 0};
    CColor active_colour{255, 255, 255, 255};
    std::array<CColor, 3> automation_colours{};
    automation_access* automation = nullptr;
    automation_options_ex* automation_menu = nullptr;
    void* menu_owner = nullptr;
    VST::Controls::CControlListener* editor_listener = nullptr;  // the page buttons'
    VST::Controls::CControlListener* info_listener = nullptr;    // the info field's
};

class midi_edit_view : public platform::gui::CViewContainer,
                       public VST::Controls::CVSTControlListener,
                       public zone_view_option_buttons {
public:
    static constexpr int32_t tag_page_1 = -311;
    static constexpr int32_t tag_page_2 = -397;
    static constexpr int32_t tag_numerator = 1;
    static constexpr int32_t tag_denominator = 2;
    static constexpr int32_t tag_key_velocity = 3;
    static constexpr int32_t tag_latch = 4;
    static constexpr int32_t tag_transpose = 5;
    static constexpr int32_t tag_velocity_offset = 6;
    static constexpr int32_t tag_start_delay = 7;
    static constexpr int32_t tag_input_quantize = 8;
    static constexpr int32_t tag_speed = 9;
    static constexpr int32_t tag_play_mode = 10;
    static constexpr int32_t tag_start = 13;
    static constexpr int32_t tag_end = 14;
    static constexpr int32_t tag_swing = 15;
    static constexpr int32_t tag_info = 20;
    static constexpr int32_t tag_midi_out = 35;
    static constexpr int32_t tag_note_grid = 41;
    static constexpr int32_t tag_in_low = 42;
    static constexpr int32_t tag_in_high = 43;
    static constexpr int32_t tag_out_low = 44;
    static constexpr int32_t tag_out_high = 50;
    static constexpr int32_t tag_phrase_stop = 45;
    static constexpr int32_t tag_key_consumed = 46;
    static constexpr int32_t tag_timing_random = 47;
    static constexpr int32_t tag_velocity_random = 48;
    static constexpr int32_t tag_note_omission = 49;

    explicit midi_edit_view(const midi_edit_view_setup& setup);
    ~midi_edit_view() override;

    // Shows the zone's region (not owned); the region already shown changes nothing. Setting
    // the controls here notifies nobody.
    void set_region(midi::midi_region* region, dsp::sampler::layer_audio* layer, int32_t zone_id,
                    const std::string& file_name);
    // No region: the menus unbound, the info text empty; the layer and file name stay.
    void clear_region();
    void set_page_button_1(float value);
    void set_page_button_2(float value);
    // The editor's update mirrors its page flags through these (-2 without a layer).
    void set_first_option(float value) override { set_page_button_1(value); }
    void set_second_option(float value) override { set_page_button_2(value); }
    void update_info_text();
    // Both position displays end on the first bar line after the last event.
    void update_position_ranges();
    virtual void update_controls() {}

    void valueChanged(VST::Controls::CDrawContext* context, platform::gui::CControl* control) override;
    int32_t message(int32_t, void*) override { return 0; }

    midi::midi_region* get_region() const { return region; }
    dsp::sampler::layer_audio* get_layer() const { return layer; }
    const std::string& get_file_name() const { return file_name; }
    VST::Controls::CVSTControl* control_of(int32_t tag) const;
    measure_bar_position_display* get_start() const { return start; }
    measure_bar_position_display* get_end() const { return end; }
    VST::Controls::text_edit* get_info() const { return info; }
    VST::Controls::vst_option_menu* get_speed_control() const { return speed_control; }
    VST::Controls::vst_option_menu* get_start_delay_control() const { return start_delay_control; }
    VST::Controls::vst_option_menu* get_note_grid_control() const { return note_grid_control; }
    time_sync_menu* get_start_delay_menu() const { return start_delay_menu; }
    time_sync_menu* get_note_grid_menu() const { return note_grid_menu; }

private:
    template <class Control>
    Control* add(Control* control);
    void set_positions_signature();
    void bind_menus(midi::midi_region* bound);

    midi::midi_region* region = nullptr;
    dsp::sampler::layer_audio* layer = nullptr;
    std::string file_name;

    VST::Controls::CVSTOnOffButton* page_1 = nullptr;
    VST::Controls::CVSTOnOffButton* page_2 = nullptr;
    VST::Controls::CVSTParamDisplayDeluxe* numerator = nullptr;
    VST::Controls::CVSTParamDisplayDeluxe* denominator = nullptr;
    automation_on_off_button* key_velocity = nullptr;
    automation_on_off_button* latch = nullptr;
    VST::Controls::CVSTParamDisplayDeluxe* transpose = nullptr;
    VST::Controls::CVSTParamDisplayDeluxe* velocity_offset = nullptr;
    VST::Controls::vst_option_menu* start_delay_control = nullptr;
    automation_vst_option_menu* input_quantize = nullptr;
    VST::Controls::vst_option_menu* speed_control = nullptr;
    VST::Controls::vst_option_menu* mode_control = nullptr;
    measure_bar_position_display* start = nullptr;
    measure_bar_position_display* end = nullptr;
    automation_param_display* swing = nullptr;
    VST::Controls::text_edit* info = nullptr;
    automation_on_off_button* midi_out = nullptr;
    VST::Controls::vst_option_menu* note_grid_control = nullptr;
    VST::Controls::CVSTParamDisplayDeluxe* windows[4] = {};
    automation_on_off_button* phrase_stop = nullptr;
    automation_on_off_button* key_consumed = nullptr;
    automation_param_display* randoms[3] = {};

    // Held by their controls; kept here to bind and retarget.
    midi_edit_midi_speed_menu* speed_menu = nullptr;
    midi_mode_menu* mode_menu = nullptr;
    time_sync_menu* start_delay_menu = nullptr;
    time_sync_menu* note_grid_menu = nullptr;
};

} // namespace VST::quendel
