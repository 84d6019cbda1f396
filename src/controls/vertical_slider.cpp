#include "controls/vertical_slider.h"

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

CVSTVerticalSlider::CVSTVerticalSlider(const CRect& size, CControlListener* listener, int32_t tag,
                                       int32_t minimum, int32_t maximum, float scale, float offset,
                                       CBitmap* background, CBitmap* alternate_background, CBitmap* handle,
                                       CBitmap* alternate_handle, const CPoint& background_offset,
                                       const CPoint& handle_offset, bool transparent, bool transparent_handle,
                                       uint32_t style_word, int32_t alpha_value, bool click_centres,
                                       const CPoint& fill, int32_t given_width, int32_t given_height)
    : CVSTControl(size, listener, tag, background,
                  {.bitmaps = {alternate_background, handle, alternate_handle, nullptr},
                   .bitmap_offsets = {bounds::offset(background_offset), bounds::offset(handle_offset)},
                   .value_scale = scale,
                   .value_offset = offset,
                   .alpha = alpha_value,
                   .style = style_word,
                   .transparent_bitmaps = transparent_handle,
                   .transparent = transparent}),
      handle_width(1), handle_height(1), min_position(bounds::pixels(minimum)), max_position(bounds::pixels(maximum)),
      free_click(click_centres), fill_offset(bounds::offset(fill)) {
    if (given_width != 0 && given_height != 0) {
        handle_width = bounds::pixels(given_width);
        handle_height = bounds::pixels(given_height);
    } else if (handle && handle->isLoaded()) {
        // A handle offset at or below the bitmap's bottom would leave no handle at all.
        handle_width = saturate_int32(std::max<CCoord>(handle->getWidth(), 1));
        handle_height = saturate_int32(std::max<CCoord>(handle->getHeight() - handle_offset.y, 1));
    }
}

double CVSTVerticalSlider::fraction(double value) const {
    return (style & value_zero_at_top) ? value : 1.0 - value;
}

int64_t CVSTVerticalSlider::handle_position(double value) const {
    return nearest_whole(fraction(value) * double(range()));
}

void CVSTVerticalSlider::draw(CDrawContext* context) {
    const int64_t pos = handle_position(value_);
    if (!(style & style::bar_mode))
        draw_background_bitmap(context);
    else
        draw_bar(context, pos);
    const CCoord top = int64_t(min_position) + pos;
    draw_handle(context, CRect(size_.left, top, size_.left + handle_width, top + handle_height));
    setDirty(false);
}

void CVSTVerticalSlider::draw_bar(CDrawContext* context, int64_t pos) {
    const double margin = double(size_.height() - range()) * 0.5;
    const int64_t start = int64_t(min_position) - size_.top;
    const int64_t split = whole_part(double(start + pos) + margin);
    const CPoint& empty = bitmap_offsets[0];
    // One band of rows [from, to) measured from the top, drawn from the look at `source`
    // shifted down by `from`; bands under a pixel high are left out.
    const auto band = [&](int64_t from, int64_t to, const CPoint& source) {
        if (to - from < 1) return;
        draw_bitmap_part(context, background_,
                         CRect(size_.left, size_.top + from, size_.right, size_.top + to),
                         CPoint(source.x, source.y + from), size_);
    };
    const int64_t h = size_.height();
    if (!(style & centred_bar)) {
        const bool filled_above = (style & value_zero_at_top) != 0;
        band(0, split, filled_above ? fill_offset : empty);
        band(split, h, filled_above ? empty : fill_offset);
        return;
    }
    const int64_t centre = whole_part(double(nearest_whole(double(range()) * 0.5) + start) + margin);
    const int64_t low = std::min(centre, split);
    const int64_t high = std::max(centre, split);
    band(0, low, empty);
    band(low, high, fill_offset);
    band(high, h, empty);
}

void CVSTVerticalSlider::compute_drag_delta(const CPoint& where) {
    if (free_click) {
        drag_delta = saturate_int32(int64_t(min_position) + handle_height / 2 - 1);
        return;
    }
    drag_delta = saturate_int32(where.y + min_position - (handle_position(value_) + size_.top) - top_margin);
}

CMouseEventResult CVSTVerticalSlider::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (!enabled) return disabled_click();
    if (!getMouseEnabled()) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (command_click_reset(buttons)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (!(buttons & kLButton)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    compute_drag_delta(where);
    fine_start_value = value_;
    drag_buttons = buttons;
    last_point = where;
    begin_drag();
    return onMouseMoved(where, buttons);
}

CMouseEventResult CVSTVerticalSlider::onMouseMoved(CPoint& where, const int32_t& buttons) {
    if (!(buttons & kLButton)) return kMouseEventHandled;
    follow_fine_segment(buttons, value_, drag_buttons, fine_start_value,
                        [&] { compute_drag_delta(last_point); });
    double v = 0.0;
    if (!slider_drag_value(where.y - drag_delta, range(), (style & drag_down_lowers) != 0,
                           (buttons & kShift) != 0, fine_start_value, zoom_factor, v))
        return kMouseEventHandled;
    value_ = float(v);
    bounceValue();
    // Quantisation is off for a step count that makes no sense.
    if (quantize && quantize_steps > 0)
        value_ = float(double(whole_part(double(quantize_steps) * value_ + 0.1)) / double(quantize_steps));
    last_point = where;
    report_if_dirty();
    return kMouseEventHandled;
}

CMouseEventResult CVSTVerticalSlider::onMouseUp(CPoint&, const int32_t&) {
    if (in_drag() && (style & style::spring_back) && value_ != default_value_) {
        value_ = default_value_;
        if (listener_) listener_->valueChanged(nullptr, this);
    }
    end_drag();
    return kMouseEventHandled;
}

bool CVSTVerticalSlider::onWheel(const CPoint&, int32_t, float distance, int32_t buttons) {
    if (!getMouseEnabled()) return false;
    if (style & style::spring_back) return true;
    // The turn's own modifiers: a query of the pointer would wait for the display.
    value_ += (buttons & kShift) ? distance * 0.1f * wheel_inc_ : distance * wheel_inc_;
    bounceValue();
    report_if_dirty();
    return true;
}

int32_t CVSTVerticalSlider::onArrowKey(VstKeyCode& key) {
    if (style & style::spring_back) return -1;
    return step_by_arrow(key, 2, 1);
}

void CVSTVerticalSlider::set_handle(CBitmap* bitmap, int32_t w, int32_t h, const CPoint& offset, int32_t top,
                                    int32_t bottom) {
    set_bitmap(1, bitmap);
    if (bitmap) {
        handle_width = w;
        handle_height = h;
    }
    top_margin = top;
    min_position = saturate_int32(size_.top + top);
    max_position = saturate_int32(size_.bottom + bottom - handle_height);
    bitmap_offsets[1] = offset;
}

vertical_slider_ex::vertical_slider_ex(const CRect& size, CControlListener* listener, int32_t tag,
                                       const menu_ref& shared_menu, const CPoint& offset_of_menu,
                                       int32_t minimum, int32_t maximum, float scale, float offset,
                                       CBitmap* background, CBitmap* alternate_background, CBitmap* handle,
                                       CBitmap* alternate_handle, const CPoint& background_offset,
                                       const CPoint& handle_offset, bool transparent, bool transparent_handle,
                                       uint32_t style_word, int32_t alpha_value, const CPoint& fill)
    : context_menu_form(shared_menu, offset_of_menu, size, listener, tag, minimum, maximum, scale, offset,
                        background, alternate_background, handle, alternate_handle, background_offset,
                        handle_offset, transparent, transparent_handle, style_word, alpha_value, true, fill,
                        0, 0) {}

} // namespace VST::Controls
