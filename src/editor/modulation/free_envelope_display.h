#pragma once
// The flexible envelope's breakpoint editor: the module's markers over time, each segment
// bent by the curve of the marker it ends at. A press on empty space adds a marker (on the
// note grid in note mode), a press on a marker selects it (Alt: it and every later one) and
// drags it in time and level (Shift: level only), a quick click deletes it, a press on a curve
// handle bends its segment, and a press on a line takes both of its markers along. After every
// change the listener gets the change message with the display as data.
//
// Every edit goes through the module's edit_markers: the working list is changed and published
// whole, once per handled mouse event, and each drag step starts again from the state saved at
// the press, so that errors never add up. What it draws is a copy of the working list. A
// display under 2 pixels in either direction draws its ground only and edits nothing.
// GUI thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "controls/display_move_area.h"
#include "controls/vst_control.h"

namespace dsp::modifier {
class value_markers;
}
namespace dsp::sampler {
class flexible_ahdsr_dsp_module;
}

namespace VST::quendel {

using platform::gui::CBitmap;
using platform::gui::CColor;
using platform::gui::CCoord;
using platform::gui::CDrawContext;
using platform::gui::CMouseEventResult;
using platform::gui::CPoint;
using platform::gui::CRect;

// n 1/128 notes as text: " 0", " 1 / 2", " 1  1 / 2", " -1  -9 / 16" (64-bit: no overflow).
std::string format_note_value(int64_t n);
// A value converter: the time value x scale + offset in ms as a note value, 2000 ms a whole.
void format_note_time(char* buffer, std::string_view units, double value, double scale, double offset);

// The time grid of a zoom: a step and its parts.
struct envelope_grid {
    double step = 1000.0;
    int32_t parts = 8;
    double part() const { return step / double(parts); }
};
// From 1000 ms per grid base: halved while half a step spans more than 60 pixels (at most five
// times), or from 2000 ms doubled while narrower than 60 (at most four times).
envelope_grid envelope_grid_for(double grid_base, double ms_per_pixel);

class free_envelope_display : public VST::Controls::CVSTControl {
public:
    static constexpr int32_t quick_click_ms = 400;
    static constexpr CColor loop_line_colour{158, 191, 202, 255};

    free_envelope_display(const CRect& size, VST::Controls::CVSTControlListener* listener,
                          dsp::sampler::flexible_ahdsr_dsp_module& module, CBitmap* background,
                          const CPoint& background_offset, CBitmap* shared_bitmap, const CColor& curve_colour,
                          int32_t change_message, const CColor& grid_colour);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    // Up to 6 pixels beyond the rectangle.
    bool hitTest(const CPoint& where, int32_t buttons = -1) override;

    // The grid part for the current zoom, in ms.
    double snap_step() const;
    // The zoom, at least 1 ms per pixel (a non-finite one counts as 1).
    void set_ms_per_pixel(double ms);
    // Column and row of a time and a level (before the rectangle's left and top).
    CCoord column_of(double t) const;
    CCoord row_of(double v) const;
    bool can_edit() const { return width > 1.0 && height > 1.0; }
    // The ruler's view of the time axis, kept in step with the zoom.
    const time_view_info* axis() const { return &time_axis; }

    dsp::sampler::flexible_ahdsr_dsp_module& module;
    VST::Controls::CVSTControlListener* listener;
    double time_origin = 0.0;
    double end_time = 0.0;
    double width;
    double ms_per_pixel = 1.0;
    double level_min = 0.0;
    double level_max = 1.0;
    double height;
    double level_per_pixel;
    double scroll = 0.0;
    CColor curve_colour;
    CColor loop_colour = loop_line_colour;
    int32_t change_message;
    bool bipolar = false;
    float grid_base = 1000.0f;
    CColor grid_colour;
    bool note_mode = false;
    bool marker_drag = false;
    bool curve_drag = false;
    bool delete_on_release = false;
    bool time_unlocked = false;
    bool level_unlocked = false;
    bool fine_mode = false;
    CPoint anchor;
    CPoint last_point;
    bool deletable = false;
    int32_t click_deadline = 0;
    bool hit_marker = false;
    bool hit_curve = false;
    bool falling = false;

private:
    void notify();
    // What a press on the list hits; false when nothing (a marker is then added).
    bool press_on(dsp::modifier::value_markers& list, const CPoint& where, bool alt);
    void add_marker(dsp::modifier::value_markers& list, const CPoint& where);
    void drag_marker(dsp::modifier::value_markers& list, const CPoint& where, bool shift);
    void drag_curve(dsp::modifier::value_markers& list, const CPoint& where, bool shift);
    struct segment_run {
        std::vector<CPoint> points;
        CColor colour;
        // Strokes the line three times (dim, dim 2 px lower, full on its own rows), then empties it.
        void flush(CDrawContext* context);
    };
    void draw_segment(CDrawContext* context, segment_run& run, double t0, float a, double t1, float b, float curve,
                      bool selected);
    void add_handle(std::vector<CRect>& handles, double t0, float a, double t1, float b, float curve) const;
    void draw_grid(CDrawContext* context);

    time_view_info time_axis;
};

// The time ruler over the envelope: seconds as its base draws them, or note values in note mode.
class display_move_area_ex : public display_move_area {
public:
    using display_move_area::display_move_area;

    void draw_handle(CDrawContext* context) override;
    // format_note_value of t x 0.064, truncated toward zero.
    std::string make_label(double t) const;

    int32_t note_mode = 0;
    double grid_base = 1000.0;
};

} // namespace VST::quendel
