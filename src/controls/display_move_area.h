#pragma once
// The time ruler over a waveform: a touch_slider (dragging it scrolls the waveform, one
// position per pixel) that draws a time grid with labels. The label step is chosen from the
// zoom (pixels per second) so that labels lie about 60 pixels apart or more; each step is cut
// into small ticks with medium ones between. Times count from 0 in the waveform's units
// (44100 per second for sample frames, 1000 for milliseconds). GUI thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "controls/slider.h"

namespace VST::quendel {

using platform::gui::CColor;
using platform::gui::CDrawContext;
using platform::gui::CPoint;
using platform::gui::CRect;

// The waveform view's mapping of time to pixels; owned by the view.
struct time_view_info {
    double origin = 0.0;          // the time in units at pixel 0 of the full content
    double units_per_pixel = 1.0;
};

// A label step and how it is cut into ticks.
struct ruler_step {
    double seconds = 1.0;
    int32_t ticks = 10;        // per step; tick 0 is the major tick
    uint32_t medium_ticks = 0; // bit i: tick i is a medium tick

    int32_t tick_height(int32_t i) const;
};

inline constexpr int32_t ruler_major_tick = 7;
inline constexpr int32_t ruler_medium_tick = 4;
inline constexpr int32_t ruler_small_tick = 3;
// Labels lie at least this far apart.
inline constexpr double ruler_label_spacing = 60.0;

// The step for the zoom: from pixels_per_second >= 60 down the candidates 1 s .. 1 ms while the
// next one still spans more than 60 pixels; below 60, the first of 2, 5 and 10 s spanning at
// least 60 pixels, else 30 s.
ruler_step choose_ruler_step(double pixels_per_second);

// " 1m30s500ms": hours, minutes, seconds and milliseconds that are not 0, after one space;
// " 0" for none.
std::string format_ruler_label(double time, double units_per_second);

// What one drawing of the ruler puts where, in image columns.
struct ruler_layout {
    struct tick {
        int64_t x;
        int32_t height;
    };
    struct label {
        int64_t x;
        double time; // in units
    };
    ruler_step step;
    std::vector<tick> ticks;
    std::vector<label> labels;
    int32_t majors_tried = 0; // major positions looked at, the one past the right edge included
};

// The ruler over `width` pixels. Empty when the mapping cannot place times (units per pixel or
// per second of 0 or less, anything not finite) or a step spans less than one pixel. The first
// major position is computed, not searched, so a view far into a long time line costs no more
// than one near its start.
ruler_layout layout_ruler(double units_per_second, const time_view_info& view, int32_t x_offset,
                          int64_t position, int64_t width);

class display_move_area : public VST::Controls::touch_slider {
public:
    // The dynamic_slider's part without handle pieces; throws as slider_info does for a bad
    // range or page.
    display_move_area(const CRect& size, platform::gui::CControlListener* listener, int32_t tag,
                      platform::gui::CBitmap* background, const CPoint& background_offset, float units_per_second,
                      uint32_t style, uint8_t reserved, int64_t first_position, int64_t end_position,
                      int64_t positions_per_page, int64_t position, const time_view_info* view_info,
                      const std::string& font_name, int32_t font_size, const CColor& color, int32_t x_offset);

    // The background, then the ruler.
    void draw_handle(CDrawContext* context) override;

    const time_view_info* view_info; // not owned; null draws the background only
    std::string font_name;
    int32_t font_size;
    CColor color;
    int32_t x_offset;
    std::string label; // the last label drawn
    float units_per_second;
};

} // namespace VST::quendel
