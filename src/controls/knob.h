#pragma once
// The rotary knob: a strip of frames, one per position, drawn by the value. It is dragged
// round its centre (the circular mapping), or up and down (style bit 22 from the current
// value, bit 26 jumping to the pointer's height), with Shift for a fine drag at a thirtieth.
// knob_ex adds the right-click menu (off with style bit 31).
#include <cstdint>

#include "controls/context_menu_form.h"
#include "controls/vst_control.h"

namespace VST::Controls {

class CVSTKnob : public CVSTControl {
public:
    static constexpr uint32_t linear_drag = 0x400000; // style bit 22
    static constexpr float fine_factor = 0.033333335f;

    // Angles in degrees, clockwise from twelve o'clock; folded into -180..180, the end raised
    // by 360 when it does not lie past the start.
    CVSTKnob(const CRect& size, CControlListener* listener, int32_t tag, int32_t frame_count,
             int32_t frame_height, float value_scale, float value_offset, CBitmap* background,
             CBitmap* alternate, int32_t start_angle, int32_t end_angle, const CPoint& offset,
             bool transparent, uint32_t style);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    int32_t onArrowKey(VstKeyCode& key) override;
    // Its update is the view's: nothing to poll.
    bool pollsOnlyWhatItShows() const override { return of_exact_class(this); }

    // The strip of the custom panels: the bitmap replaces the background (retained before the
    // old one is released); with a bitmap the frame height and count are taken too.
    void set_strip(CBitmap* bitmap, int32_t height, int32_t count);

    // The frame drawn for a value: trunc(frame_count x value) within the strip.
    int32_t frame_index(double value) const;
    // The value of a point on the circle (before the wrap guard): in the dead zone between the
    // ends, the nearer end; 0 at the very centre.
    double circular_value(const CPoint& where) const;

    int32_t frame_count;
    int32_t frame_height;
    int32_t start_angle;
    int32_t end_angle;
    int32_t last_buttons = 0;
    float drag_start_value = 0.0f;
    CPoint last_point;
    int32_t drag_delta = 0;
    bool allow_wrap = false;

private:
    bool is_linear() const { return (style & (linear_drag | style::jump_to_click)) != 0; }
    // Where a point lies on the circle: degrees clockwise from the middle of the dead zone, so
    // the travel runs from half the gap (value 0) to 360 less half the gap (value 1), and a
    // turn across the dead zone passes 0 / 360. Negative at the very centre, which has no angle.
    double circle_position(const CPoint& where) const;
    double position_value(double position) const;
    // The circular drag's own course, never the value last drawn, which lags a fast drag and
    // which the host's or the idle pass's updates may move meanwhile: the value it last gave
    // (at the press, the knob's), for the report; the pointer's last place on the circle
    // (negative: none yet, or the centre); the end it holds after crossing the dead zone
    // (negative: none), until the pointer comes back to that end.
    float circular_last = 0.0f;
    double circular_position = -1.0;
    float circular_held = -1.0f;
    bool circular_pressed = false;
    void move_linear(const CPoint& where, int32_t buttons);
    void move_circular(const CPoint& where);
};

class knob_ex : public context_menu_form<CVSTKnob, menu_switch::top_style_bit, true> {
public:
    knob_ex(const CRect& size, CControlListener* listener, int32_t tag, const menu_ref& menu,
            const CPoint& menu_offset, int32_t frame_count, int32_t frame_height, float value_scale,
            float value_offset, CBitmap* background, CBitmap* alternate, int32_t start_angle,
            int32_t end_angle, const CPoint& offset, bool transparent, uint32_t style);
};

} // namespace VST::Controls
