#include "controls/xy_pad.h"

#include <algorithm>
#include <cmath>

#include "controls/bitmap_parts.h"
#include "controls/control_bounds.h"

namespace VST::Controls {

using platform::gui::kCommand;
using platform::gui::kLButton;
using platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
using platform::gui::kMouseEventHandled;

namespace {

// A value limited to 0..1, NaN as 0.
double unit(double v) {
    if (std::isnan(v)) return 0.0;
    return std::clamp(v, 0.0, 1.0);
}

double slave_value(const CControl* s) { return s ? unit(double(s->getValue())) : 0.0; }

} // namespace

CVST2DControl::CVST2DControl(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                             CBitmap* alternate_background, CBitmap* handle, CBitmap* alternate_handle,
                             int32_t y_min_, int32_t y_max_, int32_t x_min_, int32_t x_max_, bool transparent,
                             bool transparent_bitmaps_, uint32_t style_word, int32_t alpha_,
                             const CPoint& background_offset, const CPoint& handle_offset, int32_t handle_width_,
                             int32_t handle_height_)
    : CVSTMasterControl(size, listener, tag, background,
                        {.bitmaps = {alternate_background, handle, alternate_handle},
                         .bitmap_offsets = {bounds::offset(background_offset), bounds::offset(handle_offset)},
                         .alpha = alpha_,
                         .style = style_word,
                         .transparent_bitmaps = transparent_bitmaps_,
                         .enabled = true,
                         .transparent = transparent}),
      handle_width(bounds::pixels(handle_width_)), handle_height(bounds::pixels(handle_height_)),
      y_min(bounds::pixels(y_min_)), y_max(bounds::pixels(y_max_)), x_min(bounds::pixels(x_min_)),
      x_max(bounds::pixels(x_max_)) {}

double CVST2DControl::drawn_x() const {
    const double x = slave_value(slave(0));
    return (style & style::invert_x) ? 1.0 - x : x;
}

double CVST2DControl::drawn_y() const {
    const double y = slave_value(slave(1));
    return (style & style::invert_y) ? 1.0 - y : y;
}

CRect CVST2DControl::handle_rect() const {
    const CCoord left = size_.left + x_min + nearest_whole(double(int64_t(x_max) - x_min) * drawn_x());
    const CCoord top = size_.top + y_min + nearest_whole(double(int64_t(y_max) - y_min) * drawn_y());
    return CRect(left, top, left + handle_width, top + handle_height);
}

void CVST2DControl::draw(CDrawContext* context) {
    draw_background_bitmap(context);
    if (enabled) draw_handle(context, handle_rect());
    setDirty(false);
}

void CVST2DControl::setViewSize(const CRect& rect, bool invalidate) {
    offscreen.drop();
    CVSTMasterControl::setViewSize(rect, invalidate);
}

CMouseEventResult CVST2DControl::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (!getMouseEnabled()) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (buttons == (kLButton | kCommand)) {
        // Only the axes that move are reset and reported.
        // By index: a listener that removes a slave shortens the list under the loop.
        for (size_t i = 0; i < member_count(); ++i) {
            CControl* s = member(i);
            if (s->getValue() == s->getDefaultValue()) continue;
            s->setValue(s->getDefaultValue());
            if (listener_) listener_->valueChanged(nullptr, s);
        }
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (!enabled) return disabled_click();
    if (!(buttons & kLButton)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    begin_drag();
    x_changed = false;
    y_changed = false;
    last_point = CPoint(0, 0);
    first_event = true;
    onMouseMoved(where, buttons);
    return kMouseEventHandled;
}

bool CVST2DControl::follow_axis(size_t index, CCoord mouse, CCoord origin, int32_t handle_size, int32_t min,
                                int32_t max, uint32_t invert_bit) {
    CControl* s = slave(index);
    // No travel: the value stays (the mapping would divide by 0).
    if (!s || max == min) return false;
    double a = double(mouse - origin - handle_size / 2 - min) / double(int64_t(max) - min);
    a = std::clamp(a, 0.0, 1.0);
    if (style & invert_bit) a = 1.0 - a;
    s->setValue(float(a));
    return true;
}

bool CVST2DControl::report_changes() {
    bool reported = false;
    if (x_changed) {
        if (listener_ && slave(0)) listener_->valueChanged(nullptr, slave(0));
        x_changed = false;
        reported = true;
    }
    if (y_changed) {
        if (listener_ && slave(1)) listener_->valueChanged(nullptr, slave(1));
        y_changed = false;
        reported = true;
    }
    return reported;
}

CMouseEventResult CVST2DControl::onMouseMoved(CPoint& where, const int32_t& buttons) {
    if (!in_drag() || !(buttons & kLButton)) return kMouseEventHandled;
    if (first_event || where.x != last_point.x)
        x_changed = follow_axis(0, where.x, size_.left, handle_width, x_min, x_max, style::invert_x) || x_changed;
    if (first_event || where.y != last_point.y)
        y_changed = follow_axis(1, where.y, size_.top, handle_height, y_min, y_max, style::invert_y) || y_changed;
    first_event = false;
    if (report_changes() && dirty_after_move) setDirty(true);
    last_point = where;
    return kMouseEventHandled;
}

CMouseEventResult CVST2DControl::onMouseUp(CPoint&, const int32_t&) {
    end_drag();
    return kMouseEventHandled;
}

// ---- trapezoid -------------------------------------------------------------------------------

trapez_2d_control::trapez_2d_control(const CRect& size, CControlListener* listener, int32_t tag,
                                     CBitmap* background, CBitmap* alternate_background, CBitmap* handle,
                                     CBitmap* alternate_handle, int32_t y_min_, int32_t y_max_, int32_t x_min_,
                                     int32_t x_max_, bool transparent, bool transparent_bitmaps_,
                                     uint32_t style_word, int32_t alpha_, const CPoint& background_offset,
                                     const CPoint& handle_offset, int32_t handle_width_, int32_t handle_height_,
                                     int32_t a, int32_t b, int32_t c, int32_t d)
    : CVST2DControl(size, listener, tag, background, alternate_background, handle, alternate_handle, y_min_,
                    y_max_, x_min_, x_max_, transparent, transparent_bitmaps_, style_word, alpha_,
                    background_offset, handle_offset, handle_width_, handle_height_),
      trapez_a(bounds::pixels(a)), trapez_b(bounds::pixels(b)), trapez_c(bounds::pixels(c)),
      trapez_d(bounds::pixels(d)) {
    dirty_after_move = false;
}

CRect trapez_2d_control::trapez_handle_rect() const {
    // The width is shaped by the raw y; the drawn height follows the inverted one.
    const double y = slave_value(slave(1));
    const double x = drawn_x();
    const int64_t m = whole_part((1.0 - y) * double(int64_t(trapez_c) - trapez_a));
    const int64_t w = int64_t(x_max) - x_min + m + whole_part((1.0 - y) * double(int64_t(trapez_b) - trapez_d));
    const CCoord left = x_min - m + nearest_whole(double(w) * x);
    const CCoord top = y_min + nearest_whole(double(int64_t(y_max) - y_min) * drawn_y());
    return CRect(left, top, left + handle_width, top + handle_height);
}

void trapez_2d_control::draw(CDrawContext* context) {
    // Cleared on every drawing: where no background covers it the last handle would stay.
    if (platform::gui::COffscreenContext* o =
            offscreen.fresh(size_.width(), size_.height(), background_bitmap(), bitmap_offsets[0])) {
        draw_handle(o, trapez_handle_rect());
        o->copyFrom(context, size_);
    }
    setDirty(false);
}

} // namespace VST::Controls
