#pragma once
// The zone page's sample editor: the sample of the one selected audio zone, its start, end,
// loop and crossfade as handles and numbers, volume, pan and pitch, zoom and scroll of the
// waveform (display, scroll bar and time ruler always show the same position), preview, the
// drawn channels, the info line and slice edit mode.
//
// The page holds a counted reference to the shown zone, so the zone and its sample part stay
// readable while the page shows them even when a program change replaces the layer on another
// thread; the editor clears the page at its next idle pass then. Edits of start, end and loop
// take the layer lock exclusively, so no voice starts between two of their values. GUI thread
// only.
#include <cstdint>
#include <string>
#include <vector>

#include "controls/vst_control.h"
#include "editor/core/event_views.h"
#include "editor/core/view_bindings.h"
#include "editor/sample/wave_display.h"
#include "gui/view_container.h"
#include "voice/zone.h"

class sampler_engine;
struct export_mode;

namespace quendel::settings {
class global_settings;
}

namespace VST::Controls {
class CVSTKickButton;
class CVSTOnOffButton;
class CVSTParamDisplayDeluxe;
class dynamic_slider;
class text_edit;
class vst_option_menu;
} // namespace VST::Controls

namespace VST::quendel {

class audio_edit_view;
class audio_info_display_options;
class audio_scrolling;
class audio_zoom_options;
class display_move_area;
struct time_view_info;

// The page's controls report here; the editor keeps it.
class audio_view_listener : public VST::Controls::CVSTControlListener {
public:
    void valueChanged(VST::Controls::CDrawContext* context, platform::gui::CControl* control) override;
    int32_t message(int32_t id, void* data) override;

    audio_edit_view* page = nullptr;
};

struct audio_edit_view_setup {
    CRect rect{0, 0, 571, 221};
    CBitmap* sample_background = nullptr; // the page with a sample
    CBitmap* empty_background = nullptr;  // the page without
    CBitmap* controls = nullptr;          // the buttons' and menus' looks
    CBitmap* page_buttons = nullptr;      // bitmap 2: the two panel buttons
    CBitmap* handles = nullptr;
    CPoint background_origin;
    std::string font_name = "DAZEvorAderizezu";
    int32_t font_size = 8;
    CColor text_colour{0, 0, 0, 255};
    CColor back_colour{0, 0, 0, 0};
    CColor active_colour{255, 255, 255, 255};
    wave_display_look wave;
    void* menu_owner = nullptr;
    audio_view_listener* listener = nullptr;                   // the controls'
    VST::Controls::CControlListener* editor_listener = nullptr; // the panel buttons'
    sampler_engine* engine = nullptr;
    ::quendel::settings::global_settings* settings = nullptr; // the MIDI export's save dialog
};

class audio_edit_view : public platform::gui::CViewContainer,
                        public sample_editor_binding,
                        public channel_layout_source,
                        public zone_view_option_buttons {
public:
    static constexpr int32_t tag_wave = 0;
    static constexpr int32_t tag_scroll_bar = 1;
    static constexpr int32_t tag_zoom = 2;
    static constexpr int32_t tag_vertical_zoom = 3;
    static constexpr int32_t tag_volume = 4;
    static constexpr int32_t tag_pan = 5;
    static constexpr int32_t tag_pitch = 6;
    static constexpr int32_t tag_end = 7;
    static constexpr int32_t tag_start = 8;
    static constexpr int32_t tag_loop_start = 9;
    static constexpr int32_t tag_loop_end = 10;
    static constexpr int32_t tag_play = 11;
    static constexpr int32_t tag_stop = 12;
    static constexpr int32_t tag_show_all = 14;
    static constexpr int32_t tag_ruler = 17;
    static constexpr int32_t tag_zoom_menu = 18;
    static constexpr int32_t tag_info_menu = 19;
    static constexpr int32_t tag_info = 20;
    static constexpr int32_t tag_sensitivity = 25;
    static constexpr int32_t tag_crossfade = 27;
    static constexpr int32_t tag_crossfade_handle = 28;
    static constexpr int32_t tag_panel_1 = -311;
    static constexpr int32_t tag_panel_2 = -397;
    static constexpr float max_zoom = 4096.0f;
    // The value a display shows as an empty field.
    static constexpr float empty_value = -2.0f;

    explicit audio_edit_view(const audio_edit_view_setup& setup);
    ~audio_edit_view() override;

    // ---- the editor's interface ----
    void set_zone(dsp::sampler::zone_sample* sample, dsp::sampler::layer_audio* layer, bool loop_enabled,
                  dsp::sampler::zone* shown) override;
    void clear() override;
    void set_loop_mode(bool on) override { set_loop_enabled(on); }
    dsp::sampler::audio_channel_info get_channel_layout() const override;

    void set_loop_enabled(bool on);
    void refresh_range(int64_t first, int64_t last);
    // The two list buttons show the layer's page options wherever they change (the page tab,
    // another layer chosen), so one press of either always switches its list.
    void set_first_option(float value) override;
    void set_second_option(float value) override;

    // ---- the listener's and the menus' operations ----
    void value_changed(VST::Controls::CControl& control);
    void refresh_markers();
    void refresh_volume();
    void update_info_line();
    void update_visibility();
    void set_slice_edit(bool on);
    void show_all();
    void toggle_channel(uint32_t bit);
    void set_channel_mask(uint32_t mask);
    void preview_range(int32_t first, int32_t last);
    void preview_sample();
    void stop_preview();
    void show_start();
    void show_end();
    void ruler_moved();
    void scroll_bar_moved();
    void display_scrolled(double position);
    void display_zoomed(double frames_per_pixel);
    void zoom_display_changed();
    void update_audio_file_information();
    void set_info_flags(int32_t flags) { info_flags = flags; }

    // ---- the slice exports (slice_export.cpp) ----
    // The slices become zones on consecutive keys, and a MIDI file that plays them is saved
    // or added to the layer as a MIDI-file zone; the editor is told (0x10000) once the zones
    // are made, also when the save or import dialog is cancelled.
    void slice_and_export_midi_file();
    void slice_and_create_midi_file();
    // The slice zones made, and with data the file's bytes into it; false, with nothing made,
    // for settings no MIDI file can carry (the person is told why).
    bool write_slice_midi(const export_mode& mode, std::string* data);
    // One zone on the note over [first, end) of a copy of the shown sample part, with a new
    // section of its own when asked; the zone's id.
    int32_t create_slice_zone(int32_t first, int32_t end, int32_t note, bool with_section);

    // Before each draw: the pan field's state, the auto-scroll of a drag past the edges.
    void update(VST::Controls::CDrawContext* context) override;

    // ---- for the editor and tests ----
    dsp::sampler::zone_sample* get_sample() const { return sample; }
    dsp::sampler::layer_audio* get_layer() const { return layer; }
    const dsp::sampler::zone_ptr& get_zone() const { return zone; }
    int32_t get_info_flags() const { return info_flags; }
    uint32_t get_channel_mask() const { return channel_mask; }
    bool in_slice_edit() const { return (info_flags & 0x80) != 0; }
    wave_display* get_wave() const { return wave; }
    VST::Controls::dynamic_slider* get_scroll_bar() const { return scroll_bar; }
    display_move_area* get_ruler() const { return ruler; }
    VST::Controls::text_edit* get_info() const { return info; }
    audio_info_display_options* get_info_menu() const { return info_options; }
    audio_zoom_options* get_zoom_menu() const { return zoom_options; }
    audio_scrolling* get_scroller() const { return scroller; }
    VST::Controls::CVSTControl* control_of(int32_t tag) const;
    // Times an automatic slicing ran.
    int32_t get_detections() const { return detections; }

private:
    template <class Control>
    Control* add(Control* control);
    // The shown layer while it is still the engine's selected one, else null.
    dsp::sampler::layer_audio* live_layer() const;
    int64_t length() const;
    double rate() const;
    std::vector<VST::Controls::CVSTControl*> editable_controls() const;
    std::vector<platform::gui::CView*> sample_only_views() const;
    void apply_frame_edit(int32_t tag, double value);
    void sync_scroll_ranges();
    void set_scroll_position(double position);
    void run_auto_slice();
    void redraw();
    // The slice settings asked; false when there is nothing to slice or the person cancelled.
    bool prepare_slice_export(export_mode& mode);
    void tell_editor_updated();

    audio_edit_view_setup look;
    audio_scrolling* scroller = nullptr;
    dsp::sampler::zone_ptr zone;
    dsp::sampler::zone_sample* sample = nullptr; // the zone's, alive while zone is held
    dsp::sampler::layer_audio* layer = nullptr;
    int32_t zone_id = 0;
    int32_t layer_id = 0;
    int32_t layout_id = 0;
    int32_t info_flags;
    uint32_t channel_mask = 0xFFFFFF;
    struct slice_memory_state {
        std::string file_name;
        int32_t layer_id = 0;
        int32_t zone_id = 0;
        bool on = false;
    } slice_memory;
    int32_t detections = 0;
    time_view_info* ruler_view = nullptr;

    wave_display* wave = nullptr;
    VST::Controls::dynamic_slider* scroll_bar = nullptr;
    display_move_area* ruler = nullptr;
    VST::Controls::CVSTParamDisplayDeluxe* zoom_display = nullptr;
    VST::Controls::CVSTParamDisplayDeluxe* vertical_zoom = nullptr;
    VST::Controls::CVSTParamDisplayDeluxe* volume = nullptr;
    VST::Controls::CVSTParamDisplayDeluxe* pan = nullptr;
    VST::Controls::CVSTParamDisplayDeluxe* pitch = nullptr;
    VST::Controls::CVSTParamDisplayDeluxe* start = nullptr;
    VST::Controls::CVSTParamDisplayDeluxe* end = nullptr;
    VST::Controls::CVSTParamDisplayDeluxe* loop_start = nullptr;
    VST::Controls::CVSTParamDisplayDeluxe* loop_end = nullptr;
    VST::Controls::CVSTParamDisplayDeluxe* crossfade = nullptr;
    VST::Controls::CVSTParamDisplayDeluxe* sensitivity = nullptr;
    VST::Controls::CVSTKickButton* play = nullptr;
    VST::Controls::CVSTKickButton* stop = nullptr;
    VST::Controls::CVSTKickButton* all = nullptr;
    VST::Controls::vst_option_menu* zoom_menu = nullptr;
    VST::Controls::vst_option_menu* info_menu = nullptr;
    VST::Controls::text_edit* info = nullptr;
    VST::Controls::CVSTOnOffButton* panel_1 = nullptr;
    VST::Controls::CVSTOnOffButton* panel_2 = nullptr;
    audio_zoom_options* zoom_options = nullptr;
    audio_info_display_options* info_options = nullptr;
};

} // namespace VST::quendel
