#include "controls/knob.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "controls/bitmap_parts.h"
#include "controls/control_bounds.h"
#include "controls/fine_drag.h"

namespace VST::Controls {

using platform::gui::kLButton;
using platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
using platform::gui::kMouseEventHandled;
using platform::gui::kShift;

namespace {

int32_t fold_angle(int32_t degrees) {
    if (degrees >= -180 && degrees <= 180) return degrees;
    int32_t folded = degrees % 360; // -359..359
    if (folded > 180) folded -= 360;
    if (folded < -180) folded += 360;
    return folded;
}

} // namespace

CVSTKnob::CVSTKnob(const CRect& size, CControlListener* listener, int32_t tag, int32_t count, int32_t height,
                   float scale, float offset_value, CBitmap* background, CBitmap* alternate, int32_t start,
                   int32_t end, const CPoint& offset, bool transparent, uint32_t style_word)
    : CVSTControl(size, listener, tag, background,
                  {.bitmaps = {alternate},
                   .bitmap_offsets = {bounds::offset(offset)},
                   .value_scale = scale,
                   .value_offset = offset_value,
                   .style = style_word,
                   .transparent = transparent}),
      frame_count(bounds::count(count)), frame_height(bounds::size(height)), start_angle(fold_angle(start)), end_angle(fold_angle(end)) {
    // Both lie in -180..180: the end passes the start after at most two turns; an end at -180
    // with the start at 180 would otherwise give the knob no travel at all.
    while (end_angle <= start_angle)
        end_angle += 360;
}

int32_t CVSTKnob::frame_index(double value) const {
    if (frame_count <= 0) return 0;
    return int32_t(std::clamp<int64_t>(whole_part(double(frame_count) * value), 0, frame_count - 1));
}

void CVSTKnob::draw(CDrawContext* context) {
    CBitmap* strip = background_bitmap();
    if (strip && frame_count > 0 && frame_height > 0) {
        const CPoint source = strip_frame(bitmap_offsets[0], frame_height, frame_index(value_));
        draw_bitmap_part(context, strip, size_, source, size_,
                         getTransparency() ? bitmap_mode::transparent : bitmap_mode::plain);
    }
    setDirty(false);
}

CMouseEventResult CVSTKnob::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (!enabled) return disabled_click();
    if (command_click_reset(buttons)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (!(buttons & kLButton)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    last_buttons = buttons;
    last_point = (style & style::jump_to_click) ? CPoint(-1, -1) : where;
    drag_start_value = value_;
    circular_last = value_;
    circular_pressed = true;
    circular_position = -1.0;
    circular_held = -1.0f;
    if (is_linear()) {
        const double d = (style & style::drag_up_increases) ? value_ : 1.0 - value_;
        drag_delta = (style & style::jump_to_click)
                         ? 0
                         : saturate_int32(nearest_whole(double(size_.height()) * d) - (where.y - size_.top));
    }
    begin_drag();
    return onMouseMoved(where, buttons);
}

CMouseEventResult CVSTKnob::onMouseMoved(CPoint& where, const int32_t& buttons) {
    if (!(buttons & kLButton)) return kMouseEventHandled;
    if (is_linear())
        move_linear(where, buttons);
    else
        move_circular(where);
    return kMouseEventHandled;
}

void CVSTKnob::move_linear(const CPoint& where, int32_t buttons) {
    const bool shift = (buttons & kShift) != 0;
    // Without a pixel correction to renew, releasing Shift only restarts the segment.
    follow_fine_segment(buttons, value_, last_buttons, drag_start_value, [] {});
    if (where.y == last_point.y) return;
    last_point = where;
    const CCoord height = size_.height();
    if (height == 0) return;
    double v = double(size_.bottom - where.y - drag_delta) / double(height);
    if (style & style::invert_y) v = 1.0 - v;
    if (shift) v = drag_start_value + (v - drag_start_value) * double(fine_factor);
    value_ = float(v);
    bounceValue();
    report_if_dirty();
}

double CVSTKnob::circle_position(const CPoint& where) const {
    const CCoord cx = size_.left + size_.width() / 2;
    const CCoord cy = size_.top + size_.height() / 2;
    const double dx = double(where.x - cx);
    const double dy = double(where.y - cy);
    // Decided before the arccos sees 0 / 0.
    if (dx == 0.0 && dy == 0.0) return -1.0;
    // Clockwise from twelve o'clock: right 90, down 180, left 270, up 360.
    double a = std::acos(std::clamp(dy / std::sqrt(dx * dx + dy * dy), -1.0, 1.0)) * 57.29577951308232;
    a = dx <= 0.0 ? a + 180.0 : 180.0 - a;
    const double travel = double(end_angle - start_angle);
    const double middle = double(end_angle) + (360.0 - travel) / 2.0;
    double position = std::fmod(a - middle, 360.0);
    if (position < 0.0) position += 360.0;
    return position >= 360.0 ? 0.0 : position;
}

double CVSTKnob::position_value(double position) const {
    const double travel = double(end_angle - start_angle);
    const double half_gap = (360.0 - travel) / 2.0;
    if (position <= half_gap) return 0.0;
    if (position >= 360.0 - half_gap) return 1.0;
    return std::clamp((position - half_gap) / travel, 0.0, 1.0);
}

double CVSTKnob::circular_value(const CPoint& where) const {
    const double position = circle_position(where);
    return position < 0.0 ? 0.0 : position_value(position);
}

void CVSTKnob::move_circular(const CPoint& where) {
    const bool pressed = std::exchange(circular_pressed, false);
    const float last = circular_last;
    const double position = circle_position(where);
    double v = 0.0;
    if (position < 0.0) {
        // The very centre has no angle: a press there gives 0, a drag through it keeps the
        // value, and the next move has no course to compare with.
        circular_position = -1.0;
        if (!pressed) return;
    } else {
        v = position_value(position);
        // A press takes the pointer's angle. A drag whose step passes the middle of the dead
        // zone holds the end it came from until the pointer is back at that end (or crosses
        // back); a step of half a turn went over the centre, not round the circle.
        if (!allow_wrap && !pressed && circular_position >= 0.0) {
            double step = position - circular_position;
            if (step > 180.0) step -= 360.0;
            if (step < -180.0) step += 360.0;
            if (std::abs(step) < 180.0) {
                const double passed = circular_position + step;
                if (passed >= 360.0)
                    circular_held = circular_held == 0.0f ? -1.0f : 1.0f;
                else if (passed < 0.0)
                    circular_held = circular_held == 1.0f ? -1.0f : 0.0f;
            }
        }
        if (allow_wrap || pressed || v == double(circular_held)) circular_held = -1.0f;
        if (circular_held >= 0.0f) v = circular_held;
        circular_position = position;
    }
    value_ = float(v);
    circular_last = value_;
    // Every change of the gesture's course is told, also one back to the value last drawn.
    if (value_ != last && listener_) listener_->valueChanged(nullptr, this);
}

CMouseEventResult CVSTKnob::onMouseUp(CPoint&, const int32_t&) {
    if (!in_drag()) return kMouseEventHandled;
    if ((style & style::spring_back) && value_ != default_value_) {
        value_ = default_value_;
        if (listener_) listener_->valueChanged(nullptr, this);
    }
    end_drag();
    return kMouseEventHandled;
}

int32_t CVSTKnob::onArrowKey(VstKeyCode& key) {
    if (style & style::spring_back) return -1;
    return step_by_arrow(key, 2, 1);
}

void CVSTKnob::set_strip(CBitmap* bitmap, int32_t height, int32_t count) {
    setBackground(bitmap);
    if (!bitmap) return;
    frame_height = bounds::size(height);
    frame_count = bounds::count(count);
}

knob_ex::knob_ex(const CRect& size, CControlListener* listener, int32_t tag, const menu_ref& shared_menu,
                 const CPoint& offset_of_menu, int32_t count, int32_t height, float scale, float offset_value,
                 CBitmap* background, CBitmap* alternate, int32_t start, int32_t end, const CPoint& offset,
                 bool transparent, uint32_t style_word)
    : context_menu_form(shared_menu, offset_of_menu, size, listener, tag, count, height, scale, offset_value,
                        background, alternate, start, end, offset, transparent, style_word) {}

} // namespace VST::Controls
