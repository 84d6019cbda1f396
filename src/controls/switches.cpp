#include "controls/switches.h"

#include <algorithm>
#include <cmath>

#include "controls/control_bounds.h"

namespace VST::Controls {

using platform::gui::kCommand;
using platform::gui::kLButton;
using platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
using platform::gui::kMouseEventHandled;

namespace {

constexpr uint32_t horizontal_segments = style::horizontal_grow_right | style::invert_x;
constexpr uint32_t vertical_segments = style::drag_up_increases | style::invert_y;

} // namespace

// ---- CVSTHorizontalSwitch --------------------------------------------------------------------

CVSTHorizontalSwitch::CVSTHorizontalSwitch(const CRect& size, CControlListener* listener, int32_t tag,
                                           int32_t unread_value, int32_t height, int32_t count,
                                           CBitmap* background, CBitmap* alternate, const CPoint& offset,
                                           uint32_t style_word)
    : CVSTControl(size, listener, tag, background,
                  {.bitmaps = {alternate},
                   .bitmap_offsets = {bounds::offset(offset)},
                   .value_scale = double(bounds::count(count)) - 1.0,
                   .style = style_word}),
      unread(unread_value), frame_height(bounds::size(height)), positions(bounds::count(count)) {
    value_step = 1.0;
    default_value_ = 0.0f;
}

int32_t CVSTHorizontalSwitch::position_of(double value) const {
    if (positions <= 1) return 0;
    return int32_t(std::clamp<int64_t>(whole_part(double(positions - 1) * value), 0, positions - 1));
}

double CVSTHorizontalSwitch::value_of(int64_t index) const {
    if (positions <= 1) return 0.0;
    return std::clamp(double(index) / double(positions - 1), 0.0, 1.0);
}

void CVSTHorizontalSwitch::draw(CDrawContext* context) {
    if (frame_height > 0)
        draw_bitmap_part(context, background_bitmap(), size_,
                         strip_frame(bitmap_offsets[0], frame_height, position_of(value_)), size_, mode());
    setDirty(false);
}

CMouseEventResult CVSTHorizontalSwitch::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (style & style::no_mouse) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (!enabled) return disabled_click();
    if (!getMouseEnabled()) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (command_click_reset(buttons)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (!(buttons & kLButton)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    begin_drag();
    setDirty(true);
    return onMouseMoved(where, buttons);
}

CMouseEventResult CVSTHorizontalSwitch::onMouseMoved(CPoint& where, const int32_t& buttons) {
    if (!(buttons & kLButton)) return kMouseEventHandled;
    int64_t along;
    int64_t extent;
    if (style & style::invert_x) {
        along = size_.right - where.x;
        extent = size_.width();
    } else if (style & style::drag_up_increases) {
        along = where.y - size_.top;
        extent = size_.height();
    } else if (style & style::invert_y) {
        along = size_.bottom - where.y;
        extent = size_.height();
    } else {
        along = where.x - size_.left;
        extent = size_.width();
    }
    if (extent == 0) return kMouseEventHandled;
    // Pixels and positions are far below 2^31: the product stays exact.
    const int64_t index = along * int64_t(positions) / extent;
    value_ = float(value_of(index));
    report_if_dirty();
    return kMouseEventHandled;
}

CMouseEventResult CVSTHorizontalSwitch::onMouseUp(CPoint&, const int32_t&) {
    end_drag();
    return kMouseEventHandled;
}

int32_t CVSTHorizontalSwitch::onArrowKey(VstKeyCode& key) {
    if (style & style::no_mouse) return -1;
    return step_by_arrow(key, 1, 1);
}

void CVSTHorizontalSwitch::draw_segment(CDrawContext* context, bool vertical, int64_t s, int64_t e,
                                        const CPoint& selected) {
    CBitmap* bitmap = background_bitmap();
    const CPoint& strip = bitmap_offsets[0];
    const int64_t extent = vertical ? size_.height() : size_.width();
    // Part [from, to) along the axis, from the look at `source` shifted by `from`.
    const auto part = [&](int64_t from, int64_t to, const CPoint& source) {
        const CRect dest = vertical ? CRect(size_.left, size_.top + from, size_.right, size_.top + to)
                                    : CRect(size_.left + from, size_.top, size_.left + to, size_.bottom);
        const CPoint at = vertical ? CPoint(source.x, source.y + from) : CPoint(source.x + from, source.y);
        draw_bitmap_part(context, bitmap, dest, at, size_, mode());
    };
    if (s >= 1) part(0, s, strip);
    part(s, e, selected);
    if (e < extent) part(e, extent, strip);
}

// ---- CVSTHorizontalSwitchEx ------------------------------------------------------------------

CVSTHorizontalSwitchEx::CVSTHorizontalSwitchEx(const CRect& size, CControlListener* listener, int32_t tag,
                                               int32_t count, CBitmap* background, CBitmap* alternate,
                                               const CPoint& offset, const CPoint& selected,
                                               uint32_t style_word)
    : CVSTHorizontalSwitch(size, listener, tag, 2, 0, count, background, alternate, offset, style_word),
      selected_offset(bounds::offset(selected)) {}

void CVSTHorizontalSwitchEx::draw(CDrawContext* context) {
    const bool horizontal = (style & horizontal_segments) != 0;
    const bool vertical = !horizontal && (style & vertical_segments) != 0;
    if (positions >= 1 && (horizontal || vertical)) {
        const int64_t n = positions;
        const int64_t t = position_of(value_);
        const bool reversed = horizontal ? (style & style::invert_x) != 0 : (style & style::invert_y) != 0;
        const int64_t u = reversed ? n - t - 1 : t;
        const int64_t extent = horizontal ? size_.width() : size_.height();
        draw_segment(context, vertical, u * extent / n, (u + 1) * extent / n, selected_offset);
    }
    setDirty(false);
}

// ---- vari_horizontal_switch ------------------------------------------------------------------

vari_horizontal_switch::vari_horizontal_switch(const CRect& size, CControlListener* listener, int32_t tag,
                                               int32_t count, CBitmap* background, CBitmap* alternate,
                                               const CPoint& offset, const CPoint& selected,
                                               std::span<const int32_t> given)
    : CVSTHorizontalSwitchEx(size, listener, tag, count, background, alternate, offset, selected, 0),
      bounds(size_t(positions) + 2, 0) {
    // positions is held to bounds::max_count by the base; each bound is a pixel offset.
    const size_t wanted = size_t(positions) + 1;
    for (size_t i = 0; i < wanted; ++i)
        bounds[i] = i < given.size() ? Controls::bounds::pixels(given[i]) : (i > 0 ? bounds[i - 1] : 0);
}

void vari_horizontal_switch::draw(CDrawContext* context) {
    if (positions >= 1) {
        const int32_t index = position_of(value_);
        const int64_t s = bounds[size_t(index)];
        const int64_t e = bounds[size_t(index) + 1];
        CBitmap* bitmap = background_bitmap();
        const auto part = [&](int64_t from, int64_t to, const CPoint& source) {
            draw_bitmap_part(context, bitmap,
                             CRect(size_.left + from, size_.top, size_.left + to, size_.bottom),
                             CPoint(source.x + from, source.y), size_, mode());
        };
        if (s > 0) part(0, s, bitmap_offsets[0]);
        part(s, e, selected_offset);
        if (size_.left + e < size_.right) part(e, size_.width(), bitmap_offsets[0]);
    }
    setDirty(false);
}

int32_t vari_horizontal_switch::segment_at(int64_t x) const {
    const int32_t n = std::max(positions, 1);
    for (int32_t i = 0; i < positions; ++i)
        if (x < bounds[size_t(i) + 1]) return i;
    return n - 1;
}

CMouseEventResult vari_horizontal_switch::onMouseDown(CPoint& where, const int32_t& buttons) {
    if ((style & style::no_mouse) || !getMouseEnabled())
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (!enabled) return disabled_click();
    if (buttons == (kLButton | kCommand) && !(style & style::no_default_click)) {
        beginEdit();
        command_click_reset(buttons);
        endEdit();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    begin_drag();
    setDirty(true);
    // The first move always reports.
    last_value = value_ - 10.0f;
    return onMouseMoved(where, buttons);
}

CMouseEventResult vari_horizontal_switch::onMouseMoved(CPoint& where, const int32_t& buttons) {
    if (!(buttons & kLButton)) return kMouseEventHandled;
    const int32_t index = segment_at(where.x - size_.left);
    value_ = float(value_of(index));
    const int64_t last_index = positions > 1 ? whole_part(double(positions - 1) * last_value) : -1;
    if (index != last_index && listener_) listener_->valueChanged(nullptr, this);
    last_value = value_;
    return kMouseEventHandled;
}

CMouseEventResult vari_horizontal_switch::onMouseUp(CPoint&, const int32_t&) {
    end_drag();
    return kMouseEventHandled;
}

// ---- horizontal_switch_ex --------------------------------------------------------------------

horizontal_switch_ex::horizontal_switch_ex(const CRect& size, CControlListener* listener, int32_t tag,
                                           const menu_ref& shared_menu, const CPoint& offset_of_menu,
                                           int32_t count, CBitmap* background, CBitmap* alternate,
                                           const CPoint& offset, const CPoint& selected, uint32_t style_word)
    : context_menu_form(shared_menu, offset_of_menu, size, listener, tag, count, background, alternate,
                        offset, selected, style_word) {}

// ---- switch_2d -------------------------------------------------------------------------------

switch_2d::switch_2d(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                     CBitmap* grid, const CPoint& background_offset, const CPoint& grid_offset,
                     int32_t column_count, int32_t row_count)
    : CVSTControl(size, listener, tag, background), columns(bounds::grid_side(column_count)),
      rows(bounds::grid_side(row_count)), positions(columns * rows) {
    set_bitmap(3, grid);
    bitmap_offsets[0] = bounds::offset(background_offset);
    bitmap_offsets[3] = bounds::offset(grid_offset);
    value_scale = double(positions) - 1.0;
    value_step = 1.0;
    default_value_ = 0.0f;
}

CRect switch_2d::cell_rect(int32_t index) const {
    const int64_t w = size_.width();
    const int64_t h = size_.height();
    const int64_t row = index / columns;
    const int64_t column = index % columns;
    return CRect(size_.left + column * w / columns, size_.top + row * h / rows,
                 size_.left + (column + 1) * w / columns, size_.top + (row + 1) * h / rows);
}

void switch_2d::draw(CDrawContext* context) {
    if (background_) background_->draw(context, size_, bitmap_offsets[0]);
    if (columns > 0 && rows > 0 && positions > 0) {
        const int64_t n = positions;
        const int32_t index =
            int32_t(n > 1 ? std::clamp<int64_t>(whole_part(double(n - 1) * value_), 0, n - 1) : 0);
        const CRect cell = cell_rect(index);
        const CPoint& grid = bitmap_offsets[3];
        draw_bitmap_part(context, get_bitmap(3), cell,
                         CPoint(grid.x + cell.left - size_.left, grid.y + cell.top - size_.top), size_);
    }
    setDirty(false);
}

CMouseEventResult switch_2d::onMouseDown(CPoint& where, const int32_t& buttons) {
    if ((style & style::no_mouse) || !getMouseEnabled())
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (!enabled) return disabled_click();
    if (command_click_reset(buttons)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (!(buttons & kLButton)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    popup_active = true; // marks the press
    begin_drag();
    return onMouseMoved(where, buttons);
}

CMouseEventResult switch_2d::onMouseMoved(CPoint& where, const int32_t& buttons) {
    if (!(buttons & kLButton)) return kMouseEventHandled;
    const int64_t w = size_.width();
    const int64_t h = size_.height();
    if (w <= 0 || h <= 0 || columns <= 0 || rows <= 0) return kMouseEventHandled;
    const int64_t row = std::clamp<int64_t>((where.y - size_.top) * rows / h, 0, rows - 1);
    const int64_t column = std::clamp<int64_t>((where.x - size_.left) * columns / w, 0, columns - 1);
    const double v =
        positions > 1 ? std::clamp(double(column + columns * row) / double(positions - 1), 0.0, 1.0) : 0.0;
    setValue(float(v));
    report_if_dirty();
    return kMouseEventHandled;
}

CMouseEventResult switch_2d::onMouseUp(CPoint&, const int32_t&) {
    end_drag();
    popup_active = false;
    return kMouseEventHandled;
}

void switch_2d::gesture_cancelled() {
    popup_active = false;
    CVSTControl::gesture_cancelled();
}

} // namespace VST::Controls
