#pragma once
// The slice display: the waveform of the layer's first audio zone with the sample's markers and
// the layer's eight slice slots as coloured regions. Clicking a region selects its slot and
// previews it; the selected slot's borders are dragged with two handles (snapping to the
// markers, free with Alt); dragging across the waveform gives the selected slot another region;
// dragging a region of no slot writes a slice payload for the pads; a dropped audio file
// replaces the layer's audio zones and lets the script make the slots.
//
// Every marker edit works on a copy of the list and publishes it whole as the sample's new
// lookup, so the audio side sees the old or the new list, never half of one. A dropped file is
// loaded off the GUI thread; the layer's zones change only once its audio is there, and a file
// that fails to load leaves them as they were with the reason in the hint. The layer is found
// again by its id at every use, so a drag whose layer or sample went away ends without
// writing. GUI thread, but for the load.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "audio/url/sample_url.h"
#include "base/notifications/observer.h"
#include "base/tools/marker.h"
#include "controls/audio_display_draw.h"
#include "controls/quendel_names.h"
#include "editor/sample/saro_slice_state.h"
#include "sys/spin_lock.h"
#include "voice/zone.h"

class audio_import_load;
class sampler_engine;

namespace files {
class file_access;
}

namespace synchronization {
class async_task;
}

namespace VST::Controls {
class CVSTOnOffButton;
class vst_switch_button;
class text_edit;
} // namespace VST::Controls

namespace VST::quendel {

class saro_slice_display_move_area;

// What the display is handed besides its waveform's look: its sibling views, the border handle
// picture, and the editor's engine and file access.
struct saro_slice_display_parts {
    saro_slice_display_move_area* move_area = nullptr;
    VST::Controls::CVSTOnOffButton* reverse = nullptr;
    VST::Controls::CVSTOnOffButton* lock = nullptr;
    VST::Controls::vst_switch_button* play_mode = nullptr;
    VST::Controls::text_edit* hint = nullptr;
    CBitmap* handle = nullptr;
    CPoint handle_offset;
    int32_t handle_height = 0;
    sampler_engine* engine = nullptr;
    const files::file_access* files = nullptr;
};

class saro_slice_display_edit : public VST::Controls::audio_display_draw {
public:
    enum drag_kind : int32_t {
        drag_idle = 0,
        drag_pressed = 1,
        drag_out = 2,
        drag_reassign = 3,
        drag_start_border = 5,
        drag_end_border = 6,
    };
    // A border never comes closer than this to the other border of its region.
    static constexpr int32_t min_region_frames = 1000;
    static constexpr const char* hint_text = "Drag & Drop your audio files here to start";
    static constexpr const char* cannot_import_text = "Cannot import audio file. Please use Ogg Vorbis, Wav, Aiff files.";
    static constexpr const char* no_url_text = "One or more of the selected audio file(s) cannot be imported!";
    static constexpr const char* payload_folder = "com.files.home/temp";

    saro_slice_display_edit(const CRect& size, CControlListener* listener, CBitmap* background,
                            const CPoint& background_offset, const CColor& fill, const CColor& line,
                            dsp::sampler::layer_audio* layer, const saro_slice_display_parts& parts);
    ~saro_slice_display_edit() override;

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& update) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    bool onDrop(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) override;
    void onDragEnter(CDrawContext*, platform::gui::CDragContainer*, const CPoint&) override {}
    void onDragLeave(CDrawContext*, platform::gui::CDragContainer*, const CPoint&) override {}
    void onDragMove(CDrawContext*, platform::gui::CDragContainer*, const CPoint&) override {}
    void update(CDrawContext* context) override;
    void set_zoom(float frames_per_pixel) override;
    void set_scroll_offset(double columns) override;

    void randomize_slices();
    // The selected slot's flags into the script; nothing without a sample, layer or selection.
    void set_reverse(bool on);
    void set_locked(bool on);
    void set_play_mode(int32_t mode);
    void update_slot_buttons();
    int32_t get_slot_mask() const;
    saro_slice::slot_names read_slot_names() const;
    std::string get_selected_name() const;
    void set_selected_name(const std::string& name);

    bool is_hint_shown() const;
    void hide_hint();
    // The layer while the engine still has it (the one given, without an engine).
    dsp::sampler::layer_audio* get_layer() const;
    dsp::sampler::zone_sample* get_current_sample() const { return current_sample; }
    bool is_importing() const { return load_ != nullptr; }

    // ---- state the views and tests read ----
    int32_t drag_mode = drag_idle;
    int32_t selected_slot = -1;
    CPoint mouse_down_point;
    double mouse_down_frame = 0.0;
    int32_t slot_mask = 0;
    saro_slice::slot_names cached_names;
    int32_t handle_marker_id = 0;
    CRect handle_a;
    CRect handle_b;
    tools::marker_list_ptr snapshot;
    tools::marker_list_ptr working;
    int32_t initial_border = 0;
    int32_t lower_limit = 0;
    int32_t upper_limit = 0;
    int32_t grab_offset = 0;
    int32_t moved_marker_id = 0;
    int32_t dragged_slice_id = 0;
    // The payloads' time in seconds (tests fix it); the file name repeats within a second.
    std::function<int64_t()> clock;
    // The payload file written last (tests).
    std::string last_payload_path;

    // The snapped column of a frame, where regions and lines are drawn.
    int64_t snapped_column(double frame) const;

private:
    class load_job;

    // The lookup of the shown sample, null without one.
    tools::marker_lookup_ptr lookup() const;
    // The layer and the shown sample are still there: the first audio zone is the shown one.
    bool still_shown() const;
    void take_waveform();
    void queue_import(const ::quendel::filez::sample_url& url);
    void start_import(const ::quendel::filez::sample_url& url);
    void finish_import();
    void send(int32_t event);
    void publish(const tools::marker_list& list);
    void preview(const tools::marker_ptr& region);
    void write_payload(const tools::marker_ptr& region);
    // Frame under the column x relative to the left edge; -1 outside the waveform.
    double frame_at(double x) const;
    void press_start_handle(const tools::marker& m, const CPoint& where, const saro_slice::slot_names& names);
    void press_end_handle(const tools::marker& m, const CPoint& where, const saro_slice::slot_names& names);
    void move_end_border(const CPoint& where, bool alt);
    void move_start_border(const CPoint& where, bool alt);
    void release_start_border();
    void reassign(const CPoint& where);
    void on_changed(const corvath::notification_ptr& message, dsp::sampler::layer_audio* of, int32_t slot, int32_t mask);
    void on_pad_pressed(const corvath::notification_ptr& message, dsp::sampler::layer_audio* of, int32_t slot);
    void on_import(const corvath::notification_ptr& message, const ::quendel::filez::sample_url* url);

    dsp::sampler::layer_audio* layer_;
    int32_t layer_id_ = 0;
    saro_slice_display_parts parts_;
    dsp::sampler::zone_ptr current_zone;
    dsp::sampler::zone_sample* current_sample = nullptr;
    mutable platform::sys::spin_lock name_lock_;
    std::string selected_name_;
    platform::sys::spin_lock import_lock_;
    ::quendel::filez::sample_url pending_import_;
    std::unique_ptr<synchronization::async_task> worker_;
    std::unique_ptr<audio_import_load> load_;
    std::atomic<bool> load_done_{false};

    corvath::observer_ex_3<saro_slice_display_edit, corvath::observer_default_trait<dsp::sampler::layer_audio*>,
                           corvath::observer_default_trait<int32_t>, corvath::observer_default_trait<int32_t>>
        changed_observer_;
    corvath::observer_ex_2<saro_slice_display_edit, corvath::observer_default_trait<dsp::sampler::layer_audio*>,
                           corvath::observer_default_trait<int32_t>>
        pad_observer_;
    corvath::observer_ex_1<saro_slice_display_edit, corvath::observer_default_trait<const ::quendel::filez::sample_url*>>
        import_observer_;
};

} // namespace VST::quendel
