#pragma once
// The horizontal bitmap slider: a handle travelling over a background from min_pos to max_pos
// (x of the handle's left edge, in the parent's coordinates), or with style bit 30 a bar cut
// out of two looks of the background, from the start or (bit 29 too) from the centre. Dragged
// with the mouse (Shift: zoom_factor times finer), the wheel and the arrow keys.
// horizontal_slider_ex adds the right-click menu (off with style bit 31).
#include <cstdint>

#include "controls/context_menu_form.h"
#include "controls/vst_control.h"

namespace VST::Controls {

class CVSTHorizontalSlider : public CVSTControl {
public:
    static constexpr float default_zoom_factor = 10.0f;

    // Handle size: the given one when both sides are non-zero, else the handle bitmap's, else
    // 1 x 1. The alpha stays 128.
    CVSTHorizontalSlider(const CRect& size, CControlListener* listener, int32_t tag, int32_t min_pos,
                         int32_t max_pos, float value_scale, float value_offset, CBitmap* background,
                         CBitmap* alternate_background, CBitmap* handle, CBitmap* alternate_handle,
                         const CPoint& background_offset, const CPoint& handle_offset, bool transparent,
                         bool transparent_handle, uint32_t style, bool enabled, bool free_click,
                         const CPoint& fill_offset, int32_t handle_width, int32_t handle_height);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    bool onWheel(const CPoint& where, int32_t axis, float distance, int32_t buttons) override;
    int32_t onArrowKey(VstKeyCode& key) override;

    // Plain accessors: no redraw, no listener call.
    virtual void setFreeClick(bool state) { free_click = state; }
    virtual bool getFreeClick() const { return free_click; }
    virtual void setZoomFactor(float factor) { zoom_factor = factor; }
    virtual float getZoomFactor() const { return zoom_factor; }

    // The handle of the custom panels: the bitmap replaces the handle (retained before the old
    // one is released); with a bitmap its size is taken too; the travel runs from left +
    // left_inset to right + right_inset - handle_width.
    void set_handle(CBitmap* bitmap, int32_t width, int32_t height, int32_t left_inset, int32_t right_inset);

    // The handle's offset from min_pos for the value.
    int64_t handle_position(double value) const;

    int32_t handle_width;
    int32_t handle_height;
    int32_t min_pos;
    int32_t max_pos;
    int32_t handle_x;
    int32_t min_rel;
    int32_t max_rel;
    int32_t width;
    int32_t height;
    float zoom_factor = default_zoom_factor;
    bool free_click;
    CPoint fill_offset;
    int32_t drag_delta = 0;
    int32_t last_buttons = 0;
    float drag_start_value = 0.0f;
    CPoint last_point;
    int32_t inset = 0;

private:
    int64_t travel() const { return int64_t(max_pos) - min_pos; }
    // The value as drawn: the value with style bit 3, else 1 - value.
    double drawn_fraction(double value) const;
    void compute_drag_delta(const CPoint& where);
    void draw_bar(CDrawContext* context, int64_t p);
};

class horizontal_slider_ex
    : public context_menu_form<CVSTHorizontalSlider, menu_switch::top_style_bit, true> {
public:
    // The base gets: enabled, free_click, a fill offset of (0, 0) and its handle size from the
    // handle bitmap. alpha and fill_offset are taken for the same argument list as the
    // vertical slider's and not used.
    horizontal_slider_ex(const CRect& size, CControlListener* listener, int32_t tag, const menu_ref& menu,
                         const CPoint& menu_offset, int32_t min_pos, int32_t max_pos, float value_scale,
                         float value_offset, CBitmap* background, CBitmap* alternate_background,
                         CBitmap* handle, CBitmap* alternate_handle, const CPoint& background_offset,
                         const CPoint& handle_offset, bool transparent, bool transparent_handle,
                         uint32_t style, int32_t alpha, const CPoint& fill_offset);
};

} // namespace VST::Controls
