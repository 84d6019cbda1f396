#pragma once
// The sample page's waveform: the shown zone's sample with its start and end handles and, in
// sample mode for a looping zone, the loop start, loop end and crossfade handles; in slice mode
// the sample's slice markers. The display never writes start, end or loop itself in sample
// mode: it reports each new value to its listener under the handle's tag, which applies it.
// Marker edits work on the display's own copy of the sample's marker list and publish a new
// lookup after each step, so the audio side only ever reads a complete one.
//
// Tags reported: 8 start, 7 end, 9 loop start, 10 loop end, 28 crossfade handle (the value is
// a frame), -9 zoom (frames per pixel), -10 scroll (pixels). A short click sends message 2
// with two frames (first, end) to preview. GUI thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "base/sync/ticket_lock.h"
#include "base/tools/marker.h"
#include "controls/overview_feed.h"
#include "controls/audio_display_draw.h"
#include "fx/core/audio_channel_info.h"

namespace dsp::sampler {
class zone_sample;
}

namespace VST::quendel {

class audio_scrolling;

using platform::gui::CBitmap;
using platform::gui::CColor;
using platform::gui::CCoord;
using platform::gui::CDrawContext;
using platform::gui::CPoint;
using platform::gui::CRect;

// The channel layout the labels name, read when a sample is shown.
class channel_layout_source {
public:
    virtual ~channel_layout_source() = default;
    virtual dsp::sampler::audio_channel_info get_channel_layout() const = 0;
};

struct wave_display_look {
    CBitmap* background = nullptr;
    CPoint background_offset;
    CBitmap* handles = nullptr; // every handle image, drawn transparently
    CColor fill{90, 130, 150, 255};
    CColor line{200, 230, 240, 255};
    std::string label_font = "DAZEvorAderizezu";
    int32_t label_font_size = 8;
    CColor label_colour{255, 255, 255, 255};
    CColor loop_colour{40, 70, 60, 255};
    CColor crossfade_colour{120, 200, 255, 255};
};

class wave_display : public VST::Controls::audio_display_draw {
public:
    // Drag modes.
    enum : int32_t {
        drag_none = 0,
        drag_start = 1,
        drag_end = 2,
        drag_loop_start = 3,
        drag_loop_end = 4,
        drag_marker = 5,
        drag_slice_end = 6,
        drag_slice_start = 7,
        drag_crossfade = 9,
    };
    static constexpr int32_t tag_start = 8;
    static constexpr int32_t tag_end = 7;
    static constexpr int32_t tag_loop_start = 9;
    static constexpr int32_t tag_loop_end = 10;
    static constexpr int32_t tag_crossfade_handle = 28;
    static constexpr int32_t tag_zoom = -9;
    static constexpr int32_t tag_scroll = -10;
    static constexpr int32_t message_preview = 2;
    // A click shorter than this previews.
    static constexpr int32_t preview_click_ms = 199;
    static constexpr int32_t max_scroll_speed = 600;
    // Where each handle image lies in the handle bitmap.
    static constexpr CPoint image_start{46, 1}, image_end{67, 1}, image_loop_start{53, 1}, image_crossfade{60, 23},
        image_loop_end{60, 1}, image_marker{46, 12}, image_locked{53, 12}, image_slice_start{46, 23},
        image_slice_end{53, 23};

    wave_display(const CRect& size, VST::Controls::CControlListener* listener, const wave_display_look& look,
                 audio_scrolling* scroller);
    ~wave_display() override;

    // The sample (not owned: the page holds its zone) with the loop flag; the same sample
    // again only takes the flag.
    void show_sample(dsp::sampler::zone_sample* sample, bool show_loop, const channel_layout_source* layout);
    void clear();
    void set_slice_mode(bool on) { slice_mode = on; setDirty(true); }
    bool get_slice_mode() const { return slice_mode; }
    void set_show_loop(bool on) { show_loop = on; setDirty(true); }
    bool get_show_loop() const { return show_loop; }
    // The editing copy anew from the sample's published markers.
    void reload_markers();
    // Reads the frames [first, last] again after they changed.
    void refresh_range(int64_t first, int64_t last);
    // Detects slices at 0..100 on the worker, over a copy of the editing list, and publishes
    // them when done (poll_slicing). A new request while one runs supersedes it: only the
    // last one's result is taken.
    void auto_slice(float sensitivity);
    bool poll_slicing();
    bool is_slicing() const { return bool(pending_slices); }
    // Publishes the editing copy to the sample.
    void publish_markers();

    dsp::sampler::zone_sample* get_sample() const { return sample; }
    // A snapshot of the editing copy, or null.
    tools::marker_list_ptr get_marker_copy() const;
    int32_t get_current_marker() const { return current_marker; }
    bool is_selecting() const { return selecting; }
    int64_t get_selection_start() const { return selection_start; }
    int64_t get_selection_end() const { return selection_end; }

    // Overviews kept for the samples shown, and the worker that builds them.
    tools::overview_cache& get_overview_cache() { return feed.get_cache(); }
    // Takes a finished overview; true when one was installed. The idle pass calls it through
    // isDirty.
    bool poll_overview();
    bool is_reading_overview() const { return feed.is_waiting(); }
    static constexpr const char* reading_text = "reading the waveform...";

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& update) override;
    bool isDirty() const override;
    VST::Controls::CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    VST::Controls::CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    VST::Controls::CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;

    // The hit area of a handle at column x (absolute), as the mouse tests it.
    CRect start_hit(int32_t x) const;
    CRect end_hit(int32_t x) const;
    CRect loop_start_hit(int32_t x) const;
    CRect crossfade_hit(int32_t x) const;
    CRect loop_end_hit(int32_t x) const;
    CRect marker_hit(int32_t x, bool locked) const;

private:
    int64_t sample_length() const;
    int64_t frame_under(const CPoint& where) const;
    int32_t column_of(int64_t frame) const;
    void report(int32_t tag, float value);
    // The current position of the dragged item.
    int64_t dragged_position() const;
    void shift_zoom_drag(const CPoint& where);
    void apply_drag(const CPoint& where);
    void draw_handle(CDrawContext* context, const CPoint& image, const CRect& place);
    void draw_line(CDrawContext* context, int32_t x, const CColor& colour);
    void draw_markers(CDrawContext* context);
    void draw_sample_handles(CDrawContext* context);
    void draw_labels(CDrawContext* context);

    dsp::sampler::zone_sample* sample = nullptr;
    const channel_layout_source* layout = nullptr;
    wave_display_look look;
    audio_scrolling* scroller; // the page's
    mutable synchronization::ticket_lock marker_lock;
    tools::marker_list_ptr markers; // guarded by marker_lock
    bool slice_mode = false;
    bool show_loop = false;
    int32_t current_marker = 0;
    int64_t selection_start = 0;
    int64_t selection_end = 0;
    bool selecting = false;

    int32_t drag_mode = drag_none;
    int32_t drag_tag = -1;
    int64_t drag_value = 0;
    int32_t dragged_marker = 0;
    bool click_allowed = false;
    bool zoom_drag = false;
    bool marker_drag = false;
    bool no_preview = false;
    float zoom_at_press = 1.0f;
    CPoint last_point;
    CPoint anchor_point;
    int64_t anchor_frame = 0;
    int32_t press_time = 0;

    audio::counted_hold<audio::audio_sample_source> shown_inner;
    class slice_job;
    memory::intrusive_ptr<slice_job> pending_slices;
    // Last: its worker is cancelled and joined before the rest goes.
    VST::Controls::overview_feed feed;
};

} // namespace VST::quendel
