#include "controls/slider.h"

#include <algorithm>
#include <utility>

#include "controls/bitmap_parts.h"
#include "controls/control_bounds.h"
#include "gui/frame.h"

namespace VST::Controls {

using platform::gui::COffscreenContext;
using platform::gui::kLButton;
using platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
using platform::gui::kMouseEventHandled;
using platform::gui::ticks_between;

slider::slider(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, CBitmap* handle,
               CBitmap* pressed_handle, const CPoint& background_offset, bool transparent, uint32_t style_word,
               uint8_t reserved_flag, int32_t piece_width, int32_t piece_height, const CPoint& handle_offset,
               slider_info* scroll_model)
    : CVSTControl(size, listener, tag, background,
                  {.bitmaps = {nullptr, handle, nullptr, pressed_handle},
                   .bitmap_offsets = {bounds::offset(background_offset), bounds::offset(handle_offset)},
                   .style = style_word,
                   .transparent_bitmaps = transparent,
                   .reserved = reserved_flag}),
      model(scroll_model), cap_width(bounds::size(piece_width)), cap_height(bounds::size(piece_height)) {}

slider::~slider() { release_offscreen(); }

void slider::release_offscreen() {
    if (offscreen) std::exchange(offscreen, nullptr)->forget();
}

int64_t slider::track_length() const { return is_horizontal() ? size_.width() : size_.height(); }

int32_t slider::piece_length() const { return is_horizontal() ? cap_width : cap_height; }

int32_t slider::minimum_length() const { return saturate_int32(2 * int64_t(piece_length()) + 1); }

int32_t slider::handle_length() const { return model->get_handle_length(track_length(), minimum_length()); }

slider::extent slider::drawn_handle() const {
    const int64_t track = track_length();
    int64_t start = model->get_handle_offset(track, minimum_length(), dragging ? grab_position : model->position);
    int64_t end = saturating_add(start, handle_length());
    if (dragging) {
        start = saturating_add(start, drag_delta);
        end = saturating_add(end, drag_delta);
    }
    // Pinned to the track: the handle stops at either end while the mouse runs on. A model
    // position outside its range (stored unclamped) is pinned the same way.
    if (start < 0) {
        end = saturating_sub(end, start);
        start = 0;
    } else if (end > track) {
        start = saturating_add(start, track - end);
        end = track;
    }
    return {start, end};
}

// ---- drawing ---------------------------------------------------------------------------------

void slider::draw(CDrawContext* context) {
    drawn_count = model->change_count;
    if (!offscreen) offscreen = new COffscreenContext(size_.width(), size_.height(), platform::gui::kBlackCColor);
    draw_handle(offscreen);
    offscreen->copyFrom(context, size_);
    setDirty(false);
}

bool slider::isDirty() const { return CVSTControl::isDirty() || model->change_count != drawn_count; }

void slider::draw_background(CDrawContext* context) {
    const CRect image(0, 0, size_.width(), size_.height());
    if (background_) {
        background_->draw(context, image, bitmap_offsets[0]);
        return;
    }
    context->setFillColor(platform::gui::kBlackCColor);
    context->fillRect(image);
}

void slider::draw_handle(CDrawContext* context) {
    draw_background(context);
    CBitmap* pressed = get_bitmap(3);
    CBitmap* pieces = control_tracking && pressed ? pressed : get_bitmap(1);
    if (!pieces) return;
    const auto [start, end] = drawn_handle();
    const CPoint source = bitmap_offsets[1];
    const CPoint second_end(source.x, source.y + cap_height);
    const CPoint middle(source.x, source.y + 2 * int64_t(cap_height));
    const int64_t piece = piece_length();
    const int64_t across = is_horizontal() ? cap_height : cap_width;
    // A rectangle from a..b along the axis, the piece's width across it.
    const auto along = [&](int64_t a, int64_t b) {
        return is_horizontal() ? CRect(a, 0, b, across) : CRect(0, a, across, b);
    };
    pieces->drawTransparent(context, along(start, start + piece), source);
    pieces->drawTransparent(context, along(end - piece, end), second_end);
    // A piece of no length would never get past the end.
    if (piece <= 0) return;
    const int64_t stop = end - piece;
    for (int64_t at = start + piece; at < stop; at += piece)
        pieces->drawTransparent(context, along(at, std::min(at + piece, stop)), middle);
}

void slider::setViewSize(const CRect& rect, bool invalidate) {
    CVSTControl::setViewSize(rect, invalidate);
    release_offscreen();
    setDirty(true);
}

int32_t slider::onArrowKey(VstKeyCode&) { return -1; }

// ---- mouse -----------------------------------------------------------------------------------

int32_t slider::ticks() const { return frame_ ? frame_->getTicks() : platform::gui::current_ticks(); }

void slider::report() {
    if (listener_) listener_->valueChanged(nullptr, this);
}

void slider::compute_handle_rect() {
    const int64_t offset = model->get_handle_offset(track_length(), minimum_length(), model->position);
    const int64_t length = handle_length();
    if (is_horizontal()) {
        const CCoord left = saturating_add(size_.left, offset);
        handle_rect = CRect(left, size_.top, saturating_add(left, length), size_.bottom);
    } else {
        const CCoord top = saturating_add(size_.top, offset);
        handle_rect = CRect(size_.left, top, size_.right, saturating_add(top, length));
    }
}

bool slider::press_preamble(const int32_t& buttons, CMouseEventResult& result) {
    result = kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (!enabled) {
        result = disabled_click();
        return true;
    }
    if (command_click_reset(buttons)) return true;
    return (buttons & kLButton) == 0;
}

void slider::start_gesture(const CPoint& where) {
    begin_drag();
    last_point = press_point = where;
    compute_handle_rect();
    drag_delta = 0;
    // The pressed handle shows while the button is down.
    setDirty(true);
}

CMouseEventResult slider::onMouseDown(CPoint& where, const int32_t& buttons) {
    CMouseEventResult answer;
    if (press_preamble(buttons, answer)) return answer;
    start_gesture(where);
    bool hit = false;
    if (is_horizontal()) hit = where.x >= handle_rect.left && where.x < handle_rect.right;
    if (!hit && (style & slider_style::hit_across))
        hit = where.y >= handle_rect.top && where.y < handle_rect.bottom;
    if (hit) {
        grab_position = model->position;
        last_step = 0;
        dragging = true;
    } else {
        dragging = false;
        page(before_handle(where));
        repeat_time = static_cast<int32_t>(static_cast<uint32_t>(ticks()) + 500u);
    }
    return onMouseMoved(where, buttons);
}

bool slider::before_handle(const CPoint& where) const {
    return is_horizontal() ? where.x < handle_rect.left : where.y < handle_rect.top;
}

void slider::page(bool up) {
    if (up)
        model->page_up();
    else
        model->page_down();
    report();
    compute_handle_rect();
}

void slider::page_towards(const CPoint& where) {
    const bool after = is_horizontal() ? where.x > handle_rect.right : where.y > handle_rect.bottom;
    if (before_handle(where) || after) page(before_handle(where));
    repeat_time = static_cast<int32_t>(static_cast<uint32_t>(repeat_time) + 100u);
}

CMouseEventResult slider::onMouseMoved(CPoint& where, const int32_t& buttons) {
    if (!(buttons & kLButton)) return kMouseEventHandled;
    if (dragging) {
        if (where != last_point) {
            const int32_t delta = saturate_int32(saturating_sub(axis(where), axis(press_point)));
            // The drawn handle follows every pixel, the model only whole positions.
            if (delta != drag_delta) setDirty(true);
            drag_delta = delta;
            const int64_t step = model->get_drag_step(drag_delta, track_length(), minimum_length());
            if (step != last_step) {
                last_step = step;
                model->set_position(saturating_add(grab_position, step));
                report();
                setDirty(true);
            }
        }
    } else if (in_drag() && ticks_between(repeat_time, ticks()) > 0) {
        page_towards(where);
    }
    last_point = where;
    return kMouseEventHandled;
}

void slider::gesture_cancelled() {
    dragging = false;
    CVSTControl::gesture_cancelled();
    setDirty(true);
}

CMouseEventResult slider::onMouseUp(CPoint&, const int32_t&) {
    dragging = false;
    end_drag();
    setDirty(true);
    return kMouseEventHandled;
}

// ---- dynamic_slider --------------------------------------------------------------------------

dynamic_slider::dynamic_slider(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                               CBitmap* handle, CBitmap* pressed_handle, const CPoint& background_offset,
                               bool transparent, uint32_t style_word, uint8_t reserved_flag, int64_t first,
                               int64_t end, int64_t page, int64_t start_position, int32_t piece_width,
                               int32_t piece_height, const CPoint& handle_offset)
    // The base only keeps the model's address; it is built right after.
    : slider(size, listener, tag, background, handle, pressed_handle, background_offset, transparent, style_word,
             reserved_flag, piece_width, piece_height, handle_offset, &info),
      info(first, end, page, start_position) {}

// ---- touch_slider ----------------------------------------------------------------------------

CMouseEventResult touch_slider::onMouseDown(CPoint& where, const int32_t& buttons) {
    CMouseEventResult answer;
    if (press_preamble(buttons, answer)) return answer;
    start_gesture(where);
    grab_position = model->position;
    last_step = 0;
    dragging = true;
    return onMouseMoved(where, buttons);
}

CMouseEventResult touch_slider::onMouseMoved(CPoint& where, const int32_t& buttons) {
    if (!(buttons & kLButton) || !dragging || where == last_point) return kMouseEventHandled;
    // The content follows the mouse, so the position runs against it.
    const int32_t d = saturate_int32(saturating_sub(axis(press_point), axis(where)));
    drag_delta = d;
    setDirty(true);
    if (d != last_step) {
        last_step = d;
        model->set_position(saturating_add(grab_position, d));
        report();
    }
    last_point = where;
    return kMouseEventHandled;
}

} // namespace VST::Controls
