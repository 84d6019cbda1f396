#pragma once
// The base of every waveform view (sample editor, slice editor, impulse displays): one lane per
// channel, each drawn from the upper and lower outline of its pixel columns. What is drawn lives
// in a shared, counted draw-data record that the display holds behind a reader-writer ticket
// lock, so other threads may read the record or replace it; the lock guards only the pointer and
// the reference taken under it. The record is recomputed lazily at the next draw, outside the
// lock, on the reference the draw took.
#include <cstdint>
#include <vector>

#include "audio/cache/audio_sample_source.h"
#include "audio/display/audio_display_draw_data.h"
#include "audio/display/overview_cache.h"
#include "base/memory/dynamic_memory.h"
#include "base/memory/intrusive_ptr.h"
#include "base/sync/ticket_lock.h"
#include "controls/vst_control.h"

namespace VST::Controls {

// A holder of the record: the record is destroyed when the last holder lets go.
using audio_draw_data_ref = memory::intrusive_ptr<tools::audio_display_draw_data>;

class audio_display_draw : public CVSTControl {
public:
    // From this many frames per pixel on, lanes are drawn as filled outlines; below it as a line.
    static constexpr double outline_frames_per_pixel = 16.0;
    // Lanes the record lays out; channels beyond are neither laid out nor drawn.
    static constexpr uint32_t max_lanes = tools::audio_display_draw_data::max_rows;

    // overview_context: the memory every overview source of this display is built in (null:
    // the heap). The three further colours are kept for derived views.
    audio_display_draw(const CRect& size, CControlListener* listener, CBitmap* background,
                       const CPoint& bitmap_offset, uint32_t style,
                       const memory::virtual_allocator<float>* overview_context, const CColor& fill_color,
                       const CColor& line_color, const CColor& marker_color, const CColor& selection_color,
                       const CColor& cursor_color);
    ~audio_display_draw() override;

    // Shows the source from the position (in pixel columns) at zoom frames per pixel, column
    // values scaled so that amplitude_range fills a lane. False, nothing changed, for the source
    // shown already, for none, and for a source without channels.
    bool set_audio_source(audio::audio_sample_source* source, double position, float zoom, float unused,
                          float amplitude_range);
    // The same with an overview built elsewhere (null: none). With overview_pending the
    // display reads nothing at 128 frames per pixel and more until install_overview.
    bool set_audio_source_with(audio::audio_sample_source* source, tools::overview_ref overview, bool overview_pending,
                               double position, float zoom, float amplitude_range);
    // A new record over the same source with the overview and the current parameters; false
    // when the display shows nothing.
    bool install_overview(tools::overview_ref overview);
    bool is_overview_pending() const;
    // Lets go of the record; the display is empty and redraws.
    void take_draw_data();
    // A new reference to the current record, or none.
    audio_draw_data_ref get_draw_data() const;
    // The source's channel count; 0 when empty.
    uint32_t get_channel_count() const;
    bool is_channel_shown(uint32_t channel) const;
    // Frames per pixel that fit the whole source into the width; 1 when empty, the length for
    // a display narrower than two pixels.
    float get_frames_per_pixel() const;
    // The shown source's length in frames; 0 when empty.
    double get_length() const;
    double get_source_length() const { return get_length(); }

    // The frame mapping every waveform view goes through. Each reads the record under the
    // lock's read side; without a record it gives the neutral value (0, or 1 for the zoom).
    // Pixel columns relative to the control's left edge: (x + scroll) * zoom + first frame.
    double pixel_to_frame(double x) const;
    // The inverse: (frame - first frame) / zoom - scroll.
    double frame_to_pixel(double frame) const;
    // The column in the whole waveform, without scrolling: (frame - first frame) / zoom.
    double frame_to_column(double frame) const;
    // The frame of a column of the whole waveform: column * zoom + first frame.
    double column_to_frame(double column) const;
    float get_zoom() const;
    // Right minus left of the drawing area.
    double get_draw_width() const;
    double get_scroll_offset() const;
    // Columns of the whole waveform at the zoom: (length - first frame) / zoom + 1.
    double get_total_width() const;
    // Total width minus the drawing width: the largest useful scroll offset.
    double get_max_scroll_offset() const;
    // The record with a count added, which keeps its geometry readable after a replacement.
    audio_draw_data_ref get_view_geometry() const { return get_draw_data(); }
    audio_draw_data_ref get_level_geometry() const { return get_draw_data(); }
    // A different mask or vertical scale marks the record changed; an equal one does nothing.
    void set_channel_mask(uint32_t mask);
    void set_gain(double gain);

    // Safe from any thread: the record stores them atomically and updates at the next draw.
    // An equal value, or one that is no number, changes nothing.
    virtual void set_zoom(float frames_per_pixel);
    virtual void set_scroll_offset(double columns);
    void set_position(double columns) { set_scroll_offset(columns); }

    // The rounding every waveform view uses: a pixel (relative) to the nearest whole frame,
    // and a frame to the column it falls in, truncated toward zero.
    int64_t frame_at_pixel(double x) const;
    int32_t pixel_of_frame(int64_t frame) const;

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    // The base's flag, or else the record's changed flag.
    bool isDirty() const override;
    void setViewSize(const CRect& rect, bool invalidate = true) override;

    CColor fill_color;
    CColor line_color;
    CColor marker_color;
    CColor selection_color;
    CColor cursor_color;

protected:
    // Filled outline polygon, then the outline without its closing segment.
    void draw_outline(CDrawContext* context, const tools::audio_display_draw_data& data, uint32_t lane,
                      const CRect& update);
    // Filled polygon, then one line through the upper or lower point of every column.
    void draw_detail(CDrawContext* context, const tools::audio_display_draw_data& data, uint32_t lane,
                     const CRect& update);

    const memory::virtual_allocator<float>* overview_context;
    // Guards draw_data and current_source; derived views take it only for pointer operations.
    mutable synchronization::ticket_lock lock;

private:
    void draw_lanes(CDrawContext* context, const CRect& update);
    // The points of one outline whose x lies in [first_x, end_x), appended to the scratch
    // vector, in order or reversed.
    void take_points(const tools::display_point* points, uint64_t count, CCoord first_x, CCoord end_x,
                     bool reversed);

    // Guarded by lock.
    audio_draw_data_ref draw_data;
    audio::audio_sample_source* current_source = nullptr;
    std::vector<CPoint> point_scratch;
};

} // namespace VST::Controls
