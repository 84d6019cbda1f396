#include "controls/horizontal_slider.h"

#include <algorithm>
#include <cmath>

#include "controls/bitmap_parts.h"
#include "controls/control_bounds.h"
#include "controls/fine_drag.h"
#include "gui/frame.h"

namespace VST::Controls {

using platform::gui::kLButton;
using platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
using platform::gui::kMouseEventHandled;
using platform::gui::kShift;

CVSTHorizontalSlider::CVSTHorizontalSlider(const CRect& size, CControlListener* listener, int32_t tag,
                                           int32_t minimum, int32_t maximum, float scale, float offset,
                                           CBitmap* background, CBitmap* alternate_background,
                                           CBitmap* handle, CBitmap* alternate_handle,
                                           const CPoint& background_offset, const CPoint& handle_offset,
                                           bool transparent, bool transparent_handle, uint32_t style_word,
                                           bool is_enabled, bool click_centres, const CPoint& fill,
                                           int32_t given_width, int32_t given_height)
    : CVSTControl(size, listener, tag, background,
                  {.bitmaps = {alternate_background, handle, alternate_handle, nullptr},
                   .bitmap_offsets = {bounds::offset(background_offset), bounds::offset(handle_offset)},
                   .value_scale = scale,
                   .value_offset = offset,
                   .style = style_word,
                   .transparent_bitmaps = transparent_handle,
                   .enabled = is_enabled,
                   .transparent = transparent}),
      handle_width(1), handle_height(1), min_pos(bounds::pixels(minimum)), max_pos(bounds::pixels(maximum)),
      handle_x(max_pos), width(saturate_int32(size.width())), height(saturate_int32(size.height())),
      free_click(click_centres), fill_offset(bounds::offset(fill)) {
    if (given_width != 0 && given_height != 0) {
        handle_width = bounds::pixels(given_width);
        handle_height = bounds::pixels(given_height);
    } else if (handle && handle->isLoaded()) {
        handle_width = saturate_int32(handle->getWidth());
        handle_height = saturate_int32(handle->getHeight());
    }
    min_rel = saturate_int32(int64_t(min_pos) - size.left);
    max_rel = saturate_int32(int64_t(max_pos) + handle_width - size.left);
}

double CVSTHorizontalSlider::drawn_fraction(double value) const {
    return (style & style::horizontal_grow_right) ? value : 1.0 - value;
}

int64_t CVSTHorizontalSlider::handle_position(double value) const {
    return nearest_whole(drawn_fraction(value) * double(travel()));
}

void CVSTHorizontalSlider::draw(CDrawContext* context) {
    const int64_t p = handle_position(value_);
    if (!(style & style::bar_mode))
        draw_background_bitmap(context);
    else
        draw_bar(context, p);
    const CRect handle(min_pos + p, size_.top, min_pos + p + handle_width, size_.top + handle_height);
    draw_handle(context, handle);
    handle_x = saturate_int32(handle.left);
    setDirty(false);
}

void CVSTHorizontalSlider::draw_bar(CDrawContext* context, int64_t p) {
    const double margin = double(int64_t(width) - travel()) / 2.0;
    const int64_t start = int64_t(min_pos) - size_.left;
    const CPoint empty = bitmap_offsets[0];
    const auto part = [&](CCoord from, CCoord to, const CPoint& source) {
        draw_bitmap_part(context, background_,
                         CRect(size_.left + from, size_.top, size_.left + to, size_.bottom),
                         CPoint(source.x + from, source.y), size_);
    };
    const CCoord w = size_.width();
    if (!(style & style::auto_repeat)) {
        const int64_t x = whole_part(margin + double(start + p));
        const bool filled_right = (style & (style::invert_x | style::invert_y)) != 0;
        const CPoint& left_look = filled_right ? empty : fill_offset;
        const CPoint& right_look = filled_right ? fill_offset : empty;
        if (x > 0) part(0, x, CPoint(left_look.x, left_look.y));
        part(x, w, CPoint(right_look.x, right_look.y));
        return;
    }
    const int64_t mid = whole_part(double(nearest_whole(double(travel()) / 2.0) + start) + margin);
    const int64_t x = whole_part(double(start + p) + margin);
    const int64_t lo = std::min(x, mid);
    const int64_t hi = std::max(x, mid);
    if (lo > 0) part(0, lo, empty);
    part(lo, hi, fill_offset);
    part(hi, w, empty);
}

void CVSTHorizontalSlider::compute_drag_delta(const CPoint& where) {
    if (free_click) {
        drag_delta = saturate_int32(int64_t(min_pos) + handle_width / 2 - 1);
        return;
    }
    drag_delta = saturate_int32(int64_t(min_pos) + where.x - (handle_position(value_) + size_.left) - inset);
}

CMouseEventResult CVSTHorizontalSlider::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (!enabled) return disabled_click();
    if (!getMouseEnabled()) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (command_click_reset(buttons)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (!(buttons & kLButton)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    compute_drag_delta(where);
    drag_start_value = value_;
    last_buttons = buttons;
    last_point = where;
    begin_drag();
    return onMouseMoved(where, buttons);
}

CMouseEventResult CVSTHorizontalSlider::onMouseMoved(CPoint& where, const int32_t& buttons) {
    if (!(buttons & kLButton)) return kMouseEventHandled;
    // Out of the fine drag the handle keeps its place under the pointer.
    follow_fine_segment(buttons, value_, last_buttons, drag_start_value,
                        [&] { compute_drag_delta(last_point); });
    double v = 0.0;
    if (!slider_drag_value(where.x - drag_delta, travel(), (style & (style::invert_x | style::invert_y)) != 0,
                           (buttons & kShift) != 0, drag_start_value, zoom_factor, v))
        return kMouseEventHandled;
    value_ = float(v);
    bounceValue();
    last_point = where;
    report_if_dirty();
    return kMouseEventHandled;
}

CMouseEventResult CVSTHorizontalSlider::onMouseUp(CPoint&, const int32_t&) {
    end_drag();
    return kMouseEventHandled;
}

bool CVSTHorizontalSlider::onWheel(const CPoint&, int32_t, float distance, int32_t buttons) {
    if (!enabled || !getMouseEnabled()) return false;
    // The turn's own modifiers: a query of the pointer would wait for the display.
    if (buttons & kShift)
        value_ += distance * 0.1f * wheel_inc_;
    else
        value_ += wheel_inc_ * distance;
    bounceValue();
    report_if_dirty();
    return true;
}

int32_t CVSTHorizontalSlider::onArrowKey(VstKeyCode& key) {
    if (!enabled) return -1;
    return step_by_arrow(key, 1, 2);
}

void CVSTHorizontalSlider::set_handle(CBitmap* bitmap, int32_t w, int32_t h, int32_t left_inset,
                                      int32_t right_inset) {
    set_bitmap(1, bitmap);
    if (bitmap) {
        handle_width = w;
        handle_height = h;
    }
    inset = left_inset;
    min_pos = saturate_int32(size_.left + left_inset);
    max_pos = handle_x = saturate_int32(size_.right + right_inset - handle_width);
    min_rel = left_inset;
    max_rel = saturate_int32(size_.right + right_inset - size_.left);
    bitmap_offsets[1] = CPoint(0, 0);
}

horizontal_slider_ex::horizontal_slider_ex(const CRect& size, CControlListener* listener, int32_t tag,
                                           const menu_ref& shared_menu, const CPoint& offset_of_menu,
                                           int32_t minimum, int32_t maximum, float scale, float offset,
                                           CBitmap* background, CBitmap* alternate_background,
                                           CBitmap* handle, CBitmap* alternate_handle,
                                           const CPoint& background_offset, const CPoint& handle_offset,
                                           bool transparent, bool transparent_handle, uint32_t style_word,
                                           int32_t /*alpha*/, const CPoint& /*fill_offset*/)
    : context_menu_form(shared_menu, offset_of_menu, size, listener, tag, minimum, maximum, scale, offset,
                        background, alternate_background, handle, alternate_handle, background_offset,
                        handle_offset, transparent, transparent_handle, style_word, true, true, CPoint(0, 0),
                        0, 0) {}

} // namespace VST::Controls
