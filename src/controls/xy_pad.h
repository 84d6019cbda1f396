#pragma once
// The x/y pad: a handle dragged inside a rectangle, its two values held by its first two
// members (x first, then y): slave controls, or a linked control of the tree after the slaves,
// so that each axis has its own tag and parameter. The handle's top-left
// travels over x_min..x_max and y_min..y_max (pixels from the control's left and top); the
// mouse drags the handle's centre. trapez_2d_control draws the handle inside a trapezoid whose
// width grows as y falls; its mouse mapping is the plain pad's.
#include <cstdint>

#include "controls/offscreen_slot.h"
#include "controls/vst_control.h"

namespace VST::Controls {

class CVST2DControl : public CVSTMasterControl {
public:
    // The slaves are added afterwards: two CVSTSlaveControl made with this control as master.
    CVST2DControl(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                  CBitmap* alternate_background, CBitmap* handle, CBitmap* alternate_handle, int32_t y_min,
                  int32_t y_max, int32_t x_min, int32_t x_max, bool transparent, bool transparent_bitmaps,
                  uint32_t style, int32_t alpha, const CPoint& background_offset, const CPoint& handle_offset,
                  int32_t handle_width, int32_t handle_height);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    // A new size drops the offscreen; the next drawing makes one at that size.
    void setViewSize(const CRect& rect, bool invalidate = true) override;

    // The slaves' values limited to 0..1 (a NaN or a missing slave as 0) and inverted by
    // style bits 4 and 6: where the handle is drawn.
    double drawn_x() const;
    double drawn_y() const;
    // The handle's rectangle for the slaves' values, in the control's parent coordinates.
    CRect handle_rect() const;

    int32_t handle_width;
    int32_t handle_height;
    int32_t y_min;
    int32_t y_max;
    int32_t x_min;
    int32_t x_max;
    CPoint last_point;
    bool x_changed = false;
    bool y_changed = false;

protected:
    // The control that holds axis 0 (x) or 1 (y), or null.
    CControl* slave(size_t index) const { return member(index); }
    // Moves one axis to the mouse; false when the axis has no travel or no control.
    bool follow_axis(size_t index, CCoord mouse, CCoord origin, int32_t handle_size, int32_t min, int32_t max,
                     uint32_t invert_bit);
    // Sends the pending reports; true when any was sent.
    bool report_changes();

    offscreen_slot offscreen;
    // The plain pad redraws after a reported move; the trapezoid leaves that to the slaves'
    // dirty state.
    bool dirty_after_move = true;
    // The press is followed on both axes wherever it lands (last_point alone would skip an axis
    // whose coordinate happens to be 0).
    bool first_event = false;
};

class trapez_2d_control : public CVST2DControl {
public:
    trapez_2d_control(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                      CBitmap* alternate_background, CBitmap* handle, CBitmap* alternate_handle, int32_t y_min,
                      int32_t y_max, int32_t x_min, int32_t x_max, bool transparent, bool transparent_bitmaps,
                      uint32_t style, int32_t alpha, const CPoint& background_offset,
                      const CPoint& handle_offset, int32_t handle_width, int32_t handle_height, int32_t trapez_a,
                      int32_t trapez_b, int32_t trapez_c, int32_t trapez_d);

    void draw(CDrawContext* context) override;

    // The handle's rectangle in the offscreen's coordinates (the control's top-left at 0, 0).
    CRect trapez_handle_rect() const;

    int32_t trapez_a;
    int32_t trapez_b;
    int32_t trapez_c;
    int32_t trapez_d;
};

} // namespace VST::Controls
