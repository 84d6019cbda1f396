#pragma once
// One row of the layer strip: a slot for one layer of the selected layer set, with the layer's
// number and name, its MIDI input, a mute button, the button of its hosted instrument's window,
// two buttons that step the layer through the layer files of its folder, and a level meter.
// Its background row shows whether the layer is selected and muted.
//
// The slot keeps only the layer's id and looks the layer up on every use: a layer removed or
// replaced behind the strip's back leaves the slot inert until the list rebuilds. Slots are
// made by the list's rebuild and live until the next one; the list draws them and hands them
// their events (they lie in no container of the frame's). GUI thread only.
#include <array>
#include <cstdint>
#include <string>

#include "base/memory/intrusive_ptr.h"
#include "controls/vst_control.h"
#include "engine/layer/layer_changes.h"
#include "gui/view_container.h"

class hd_access;
class sampler_engine;

namespace dsp::sampler {
class layer_audio;
class multi;
}

namespace quendel::filez {
class audio_pools;
}

namespace quendel::settings {
class global_settings;
}

namespace platform::option_menu {
class menu;
}

namespace VST::Controls {
class CVSTKickButton;
class CVSTOnOffButton;
class text_edit;
class vst_option_menu;
class vu_meter;
}

namespace VST::quendel {

class audio_import_run;
class editor_alerts;
class layer_patch_name_ex;

// What the list hands every slot (and what drops need): the looks, the engine, the shared menu.
struct layer_strip_setup {
    platform::gui::CBitmap* bitmap = nullptr;          // editor bitmap 2: rows, buttons, meter
    platform::gui::CPoint row_origin{433, 92};         // the slot rows: y + 42 per state
    std::string font_name = "DAZEvorAderizezu";
    int32_t font_size = 8;
    std::array<platform::gui::CColor, 5> state_colours{};  // the text colour of each state
    platform::gui::CColor alternative_unselected{0, 0, 0, 255};
    platform::gui::CColor alternative_selected{0, 0, 0, 255};
    platform::gui::CColor midi_text{0, 0, 0, 255};
    platform::option_menu::menu* layer_options = nullptr;  // the shared layer menu, may be null
    void* menu_owner = nullptr;
    sampler_engine* engine = nullptr;
    ::quendel::filez::audio_pools* pools = nullptr;
    hd_access* recent = nullptr;                          // may be null
    const ::quendel::settings::global_settings* settings = nullptr;
    audio_import_run* audio_import = nullptr;             // null: dropped audio files are refused
    editor_alerts* alerts = nullptr;                      // may be null
    VST::Controls::CVSTControlListener* editor = nullptr; // events go there
};

class layer_edit : public platform::gui::CViewContainer, public VST::Controls::CVSTControlListener {
public:
    static constexpr platform::gui::CCoord width = 175;
    static constexpr platform::gui::CCoord height = 41;
    static constexpr int32_t row_step = 42;

    enum tags : int32_t {
        tag_meter = 1,
        tag_next_file = 2,
        tag_previous_file = 3,
        tag_midi_input = 10,
        tag_mute = 11,
        tag_plugin_window = 12,
        tag_name = 15,
        tag_number = 17,
    };
    // Events the slot sends the editor.
    static constexpr int32_t event_layer_replacing = 0x10025;
    static constexpr int32_t event_layer_replaced = 0x10026;
    static constexpr const char* layer_extension = "qwil";

    // The slot at rect (list coordinates) for the layer of that id in the set.
    layer_edit(const platform::gui::CRect& rect, platform::gui::CFrame* frame, const layer_strip_setup& setup,
               dsp::sampler::multi* set, int32_t layer_id);
    ~layer_edit() override;

    // Controls, colours and background in line with the layer.
    void refresh();
    // refresh, the level meter, then the controls' own update.
    void update(platform::gui::CDrawContext* context) override;

    bool is_selected() const;
    void set_selected(bool on);
    void toggle_mute();
    platform::gui::CCoord get_height() const;
    platform::gui::CCoord get_vertical_center() const;
    // One of the slot's controls takes a press at the point (list coordinates).
    bool hit_control(const platform::gui::CPoint& where);
    void load_next_layer_file() { step_layer_file(true); }
    void load_previous_layer_file() { step_layer_file(false); }

    // The background row: 0 plain, 1 selected, 2 selected in a set that plays only the selected
    // layers, 3 selected and muted, 4 muted.
    int32_t get_state() const;
    int32_t get_layer_id() const { return layer_id_; }
    // The layer, looked up now; null once it is gone.
    dsp::sampler::layer_audio* layer() const;
    // The layer exists and hosts no plug-in: the slot takes dragged files.
    bool accepts_drag() const;
    bool can_step_files() const { return file_stepping_; }
    bool is_stale() const { return stale_; }
    bool is_loaded() const { return loaded_; }

    // The value the meter takes for the layer's two output peaks.
    static float meter_value(float left_peak, float right_peak);
    // The number as the field shows it: two digits at least.
    static std::string number_text(int32_t number);

    void valueChanged(platform::gui::CDrawContext* context, platform::gui::CControl* control) override;
    // Forwards the event to the editor.
    int32_t message(int32_t id, void* data) override;

    void onDragEnter(platform::gui::CDrawContext*, platform::gui::CDragContainer*, const platform::gui::CPoint&) override {}
    void onDragMove(platform::gui::CDrawContext*, platform::gui::CDragContainer*, const platform::gui::CPoint&) override {}
    void onDragLeave(platform::gui::CDrawContext*, platform::gui::CDragContainer*, const platform::gui::CPoint&) override {}
    // Files dropped on the slot (layer_edit_drop.cpp): a layer file replaces the layer, section,
    // MIDI and audio files are added to it. Always false.
    bool onDrop(platform::gui::CDrawContext* context, platform::gui::CDragContainer* drag,
                const platform::gui::CPoint& where) override;

    // The controls, for the list's tests and the review pictures.
    VST::Controls::vu_meter* get_meter() const { return meter_; }
    VST::Controls::CVSTKickButton* get_next_button() const { return next_; }
    VST::Controls::CVSTKickButton* get_previous_button() const { return previous_; }
    VST::Controls::CVSTOnOffButton* get_mute_button() const { return mute_; }
    VST::Controls::CVSTOnOffButton* get_plugin_button() const { return plugin_window_; }
    layer_patch_name_ex* get_name_control() const { return name_; }
    VST::Controls::text_edit* get_number_field() const { return number_; }
    VST::Controls::vst_option_menu* get_midi_input() const { return midi_in_; }

private:
    bool check_file_stepping() const;
    void step_layer_file(bool forward);
    // Asks before a modified layer is replaced; true to go on.
    bool confirm_replace() const;
    void send(int32_t id);

    layer_strip_setup setup_;
    memory::intrusive_ptr<platform::option_menu::menu> layer_options_;
    dsp::sampler::multi* set_;
    const int32_t layer_id_;
    // The slot's many reads of its layer each pass look it up again only after a layer change.
    mutable dsp::sampler::layer_lookup layer_lookup_;
    bool loaded_ = false;
    bool stale_ = false;
    bool file_stepping_ = false;
    int32_t shown_state_ = -1;

    VST::Controls::vu_meter* meter_ = nullptr;
    VST::Controls::CVSTKickButton* next_ = nullptr;
    VST::Controls::CVSTKickButton* previous_ = nullptr;
    VST::Controls::vst_option_menu* midi_in_ = nullptr;
    VST::Controls::CVSTOnOffButton* mute_ = nullptr;
    VST::Controls::CVSTOnOffButton* plugin_window_ = nullptr;
    layer_patch_name_ex* name_ = nullptr;
    VST::Controls::text_edit* number_ = nullptr;

    friend class layer_edit_drop;
};

} // namespace VST::quendel
