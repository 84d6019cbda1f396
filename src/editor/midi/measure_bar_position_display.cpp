#include "editor/midi/measure_bar_position_display.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "gui/frame.h"

namespace VST::quendel {

namespace {

using platform::gui::kLButton;
using platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
using platform::gui::kMouseEventHandled;
using platform::gui::kMouseEventNotHandled;
using platform::gui::kShift;

constexpr int64_t position_max = std::numeric_limits<int64_t>::max();
constexpr int64_t position_min = std::numeric_limits<int64_t>::min();

int64_t position_saturated_add(int64_t a, int64_t b) noexcept {
    int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? position_max : position_min;
    return r;
}

int64_t position_saturated_mul(int64_t a, int64_t b) noexcept {
    int64_t r = 0;
    if (__builtin_mul_overflow(a, b, &r)) return (a < 0) != (b < 0) ? position_min : position_max;
    return r;
}

// The decimal number at the start of the text as strtol reads it (blanks, a sign, digits),
// saturated; 0 when none.
int64_t position_leading_integer(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = position_saturated_add(position_saturated_mul(value, 10), text[i] - '0');
        if (value == position_max) break;
    }
    return negative ? (value == position_max ? position_min : -value) : value;
}

// The field after the n-th ".", when at least one character follows it.
std::string_view position_field(std::string_view text, int n) {
    size_t at = 0;
    for (int i = 0; i < n; ++i) {
        const size_t dot = text.find('.', at);
        if (dot == std::string_view::npos || dot + 1 >= text.size()) return {};
        at = dot + 1;
    }
    return text.substr(at);
}

void position_append_padded(std::string& out, int64_t value, int digits) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*lld", digits, static_cast<long long>(value));
    out += buffer;
}

} // namespace

bar_grid bar_grid::of(int32_t numerator, int32_t denominator, int32_t resolution) noexcept {
    const int64_t n = numerator > 0 ? numerator : 4;
    const int64_t d = denominator > 0 ? denominator : 4;
    const int64_t r = resolution > 0 ? resolution : 960;
    bar_grid g;
    // A beat or bar shorter than a tick would divide by zero: one tick at least.
    g.ticks_per_beat = std::max<int64_t>(r * 4 / d, 1);
    g.ticks_per_bar = std::max<int64_t>(n * r * 4 / d, 1);
    return g;
}

std::string format_position(int64_t ticks, const bar_grid& grid, int32_t first_field) {
    const int64_t v = std::max<int64_t>(ticks, 0);
    const int64_t bar = v / grid.ticks_per_bar;
    const int64_t rest = v - bar * grid.ticks_per_bar;
    const int64_t beat = rest / grid.ticks_per_beat;
    const int64_t tick = rest - beat * grid.ticks_per_beat;
    std::string out;
    if (first_field <= 0) {
        position_append_padded(out, bar + 1, 3);
        out += '.';
    }
    if (first_field <= 1) {
        position_append_padded(out, beat + 1, 2);
        out += '.';
    }
    position_append_padded(out, tick, 3);
    return out;
}

int64_t parse_position(std::string_view text, const bar_grid& grid) {
    const int64_t bars = position_leading_integer(text);
    const std::string_view beat_text = position_field(text, 1);
    const std::string_view tick_text = position_field(text, 2);
    const int64_t beats = beat_text.empty() ? 0 : position_leading_integer(beat_text);
    const int64_t ticks = tick_text.empty() ? 0 : position_leading_integer(tick_text);
    int64_t p = ticks;
    p = position_saturated_add(p, position_saturated_mul(position_saturated_add(bars, -1), grid.ticks_per_bar));
    p = position_saturated_add(p, position_saturated_mul(position_saturated_add(beats, -1), grid.ticks_per_beat));
    return p;
}

std::string measure_bar_position_display::format_position(int32_t first_field) const {
    return VST::quendel::format_position(int64_t(getValue()), grid(), first_field);
}

void measure_bar_position_display::draw(CDrawContext* context) {
    if (!isVisible()) return;
    if (text_mode == 1) {
        draw_text(context);
    } else {
        draw_string(context, format_position(field_bars));
    }
    setDirty(false);
}

CMouseEventResult measure_bar_position_display::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (!isVisible()) return kMouseEventNotHandled;
    if (!enabled) return disabled_click();
    if (editing) return text_edit::onMouseDown(where, buttons);
    if (command_click_reset(buttons)) {
        setDirty(true);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if ((buttons & platform::gui::kDoubleClick) != 0 || isDoubleClick()) {
        const std::string shown = format_position(field_bars);
        text = shown;
        saved_text = shown;
        modified = false;
        setDirty(true);
        start_editing();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    popup_active = true;
    begin_tracking();
    beginEdit();
    setDirty(true);
    drag_anchor = where;
    const bar_grid g = grid();
    const platform::gui::CCoord right = size_.right;
    if (where.x < right - beats_from_right)
        drag_step_ticks = g.ticks_per_bar;
    else if (where.x < right - ticks_from_right)
        drag_step_ticks = g.ticks_per_beat;
    else
        drag_step_ticks = 1;
    drag_buttons = buttons;
    onMouseMoved(where, buttons);
    return kMouseEventHandled;
}

CMouseEventResult measure_bar_position_display::onMouseMoved(CPoint& where, const int32_t& buttons) {
    if (editing || !dragging() || (buttons & kLButton) == 0) return kMouseEventHandled;
    if (((buttons ^ drag_buttons) & kShift) != 0) {
        drag_anchor = where;
        drag_buttons = buttons;
        return kMouseEventHandled;
    }
    if (where.y == drag_anchor.y) return kMouseEventHandled;
    const int64_t d = int64_t(drag_anchor.y - where.y);
    const int64_t per_step = std::max<int32_t>(pixels_per_step, 1);
    if (d > -per_step && d < per_step) return kMouseEventHandled;
    int64_t s = d / per_step;
    const int64_t magnitude = s < 0 ? -s : s;
    const int64_t accelerated = magnitude >= 9 ? 3 * magnitude - 9 : magnitude >= 5 ? 2 * magnitude - 5 : magnitude;
    s = s < 0 ? -accelerated : accelerated;
    drag_anchor = where;

    const int64_t step = std::max<int64_t>(drag_step_ticks, 1);
    const int64_t v = int64_t(getValue());
    const int64_t delta = position_saturated_mul(step, s);
    // Up lands on the step multiple at or below v + delta, down on the one at or above it.
    int64_t r = position_saturated_add(delta, v);
    if (s < 0) r = position_saturated_add(r, step - 1);
    r -= r % step;
    setValue(float(std::clamp<double>(double(r), double(getMin()), double(getMax()))));
    setDirty(true);
    if (listener_) listener_->valueChanged(nullptr, this);
    drag_buttons = buttons;
    return kMouseEventHandled;
}

CMouseEventResult measure_bar_position_display::onMouseUp(CPoint& where, const int32_t& buttons) {
    if (editing) return text_edit::onMouseUp(where, buttons);
    if (!dragging()) return kMouseEventHandled;
    endEdit();
    end_tracking();
    popup_active = false;
    setDirty(true);
    return kMouseEventHandled;
}

void measure_bar_position_display::looseFocus() {
    if (!isVisible() || !editing) return;
    text_mode = 0;
    if (modified && !text.empty()) {
        const double p = double(parse_position(text, grid()));
        setValue(float(std::round(std::clamp(p, double(getMin()), double(getMax())))));
    }
    // The base's own reading of the text as one number is skipped: the position is set.
    text_edit::looseFocus();
}

} // namespace VST::quendel
