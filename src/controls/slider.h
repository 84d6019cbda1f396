#pragma once
// Scroll bars over a slider_info. The handle is drawn from three pieces of a bitmap (two ends
// and a middle tile, stacked downward at bitmap_offsets 1, each cap_width by cap_height) into an
// offscreen image of the control, which is copied out on every draw. The user drags the handle
// (the model moves in whole positions, the drawn handle follows the pixel), or presses beside
// it to page: once at the press, again after 500 ms and then every 100 ms while move events
// arrive.
//
// style bit 0: horizontal (else vertical); bit 1: the hit test also accepts the handle's
// extent across the axis; bit 18: no command-click reset.
//
// slider: the model belongs to someone else and outlives the slider.
// dynamic_slider: carries its own model.
// touch_slider: dragged like the content it scrolls: any press grabs, and the position moves
// by one per pixel against the mouse.
// GUI thread only.
#include <cstdint>

#include "controls/slider_info.h"
#include "controls/vst_control.h"

namespace platform::gui {
class COffscreenContext;
}

namespace VST::Controls {

namespace slider_style {
inline constexpr uint32_t horizontal = 0x1;
inline constexpr uint32_t hit_across = 0x2;
} // namespace slider_style

class slider : public CVSTControl {
public:
    // bitmaps 1 is the handle, bitmaps 3 the handle while pressed; bitmap_offsets 0 is the
    // background's source offset, bitmap_offsets 1 the handle pieces'.
    slider(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, CBitmap* handle,
           CBitmap* pressed_handle, const CPoint& background_offset, bool transparent_bitmaps, uint32_t style,
           uint8_t reserved, int32_t cap_width, int32_t cap_height, const CPoint& handle_offset,
           slider_info* model);
    ~slider() override;

    void draw(CDrawContext* context) override;
    bool isDirty() const override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    int32_t onArrowKey(VstKeyCode& key) override;

    // Into the offscreen image, in its coordinates (0, 0 at the control's top-left).
    virtual void draw_background(CDrawContext* context);
    virtual void draw_handle(CDrawContext* context);

    bool is_horizontal() const { return (style & slider_style::horizontal) != 0; }
    // Pixels along the axis, and the handle's piece length along it.
    int64_t track_length() const;
    int32_t piece_length() const;
    // 2 x piece + 1: both end pieces and one pixel between.
    int32_t minimum_length() const;
    int32_t handle_length() const;
    // Where the handle is drawn along the axis (image coordinates): start and end, pinned to
    // the track, following the mouse while dragging.
    struct extent {
        int64_t start;
        int64_t end;
    };
    extent drawn_handle() const;

    slider_info* model;
    platform::gui::COffscreenContext* offscreen = nullptr;
    int32_t cap_width;
    int32_t cap_height;
    int32_t drag_delta = 0;
    int64_t grab_position = 0;
    bool dragging = false;
    int32_t drawn_count = 0;
    CPoint last_point;
    CPoint press_point;
    // In the coordinates of the mouse events (the parent's).
    CRect handle_rect;
    int64_t last_step = 0;
    int32_t repeat_time = 0;

protected:
    // The press's common part: the reset click and other buttons (true: answered with *result),
    // or the start of the gesture.
    bool press_preamble(const int32_t& buttons, CMouseEventResult& result);
    void start_gesture(const CPoint& where);
    void compute_handle_rect();
    CCoord axis(const CPoint& p) const { return is_horizontal() ? p.x : p.y; }
    void report();
    void release_offscreen();
    // Taken out of the tree mid-gesture: the drag ends and the handle shows the model again.
    void gesture_cancelled() override;

private:
    bool before_handle(const CPoint& where) const;
    // A page up or down, told to the listener.
    void page(bool up);
    void page_towards(const CPoint& where);
    int32_t ticks() const;
};

class dynamic_slider : public slider {
public:
    // Throws err::runtime_error as slider_info does for a bad range or page.
    dynamic_slider(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                   CBitmap* handle, CBitmap* pressed_handle, const CPoint& background_offset,
                   bool transparent_bitmaps, uint32_t style, uint8_t reserved, int64_t first_position,
                   int64_t end_position, int64_t positions_per_page, int64_t position, int32_t cap_width,
                   int32_t cap_height, const CPoint& handle_offset);

    slider_info info;
};

class touch_slider : public dynamic_slider {
public:
    using dynamic_slider::dynamic_slider;

    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
};

} // namespace VST::Controls
