#pragma once
// The vertical fader: a handle travelling over a background from min_position to
// max_position (y of the handle's top edge, in the parent's coordinates), or a level bar cut
// out of two looks of the background (style bit 30; with bit 29 too, centred). Fine drag with
// Shift at a thirtieth, reset by Command-click, spring-back, wheel, arrow keys and optional
// quantisation. vertical_slider_ex adds the right-click menu (off with style bit 31).
#include <cstdint>

#include "controls/context_menu_form.h"
#include "controls/vst_control.h"

namespace VST::Controls {

class CVSTVerticalSlider : public CVSTControl {
public:
    static constexpr uint32_t value_zero_at_top = 0x20;
    static constexpr uint32_t drag_down_lowers = 0x40;
    static constexpr uint32_t centred_bar = 0x20000000;
    static constexpr float default_zoom_factor = 30.0f;

    // Handle size: the given one when both sides are non-zero, else the handle bitmap's width
    // and its height less the handle offset's y (each at least 1), else 1 x 1. A zero travel is
    // accepted: such a slider is drawn but never dragged.
    CVSTVerticalSlider(const CRect& size, CControlListener* listener, int32_t tag, int32_t min_position,
                       int32_t max_position, float value_scale, float value_offset, CBitmap* background,
                       CBitmap* alternate_background, CBitmap* handle, CBitmap* alternate_handle,
                       const CPoint& background_offset, const CPoint& handle_offset, bool transparent,
                       bool transparent_handle, uint32_t style, int32_t alpha, bool free_click,
                       const CPoint& fill_offset, int32_t handle_width, int32_t handle_height);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    bool onWheel(const CPoint& where, int32_t axis, float distance, int32_t buttons) override;
    void update(CDrawContext*) override {}
    int32_t onArrowKey(VstKeyCode& key) override;

    virtual void setFreeClick(bool state) { free_click = state; }
    virtual bool getFreeClick() const { return free_click; }
    virtual void setZoomFactor(float factor) { zoom_factor = factor; }
    virtual float getZoomFactor() const { return zoom_factor; }

    // The handle of the custom panels: the bitmap replaces the handle (retained before the old
    // one is released); with a bitmap its size is taken too; the travel runs from top +
    // top_margin to bottom + bottom_margin - handle_height.
    void set_handle(CBitmap* bitmap, int32_t width, int32_t height, const CPoint& offset, int32_t top_margin,
                    int32_t bottom_margin);

    // The handle's offset below min_position for the value.
    int64_t handle_position(double value) const;

    int32_t handle_width;
    int32_t handle_height;
    int32_t min_position;
    int32_t max_position;
    float zoom_factor = default_zoom_factor;
    bool free_click;
    CPoint fill_offset;
    int32_t drag_delta = 0;
    int32_t drag_buttons = 0;
    float fine_start_value = 0.0f;
    CPoint last_point;
    int32_t top_margin = 0;
    bool quantize = false;
    int32_t quantize_steps = 1000;

private:
    int64_t range() const { return int64_t(max_position) - min_position; }
    // The value as drawn: the value with style bit 0x20, else 1 - value.
    double fraction(double value) const;
    void compute_drag_delta(const CPoint& where);
    void draw_bar(CDrawContext* context, int64_t pos);
};

class vertical_slider_ex : public context_menu_form<CVSTVerticalSlider, menu_switch::top_style_bit, false> {
public:
    // The base gets free_click and its handle size from the handle bitmap.
    vertical_slider_ex(const CRect& size, CControlListener* listener, int32_t tag, const menu_ref& menu,
                       const CPoint& menu_offset, int32_t min_position, int32_t max_position,
                       float value_scale, float value_offset, CBitmap* background,
                       CBitmap* alternate_background, CBitmap* handle, CBitmap* alternate_handle,
                       const CPoint& background_offset, const CPoint& handle_offset, bool transparent,
                       bool transparent_handle, uint32_t style, int32_t alpha, const CPoint& fill_offset);
};

} // namespace VST::Controls
