#include "editor/modulation/dsp_free_matrix_edit.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "controls/clip_scope.h"
#include "gui/draw_context.h"
#include "modulation/dsp_modifier.h"

namespace VST::quendel {

namespace {

using platform::gui::kLButton;
using platform::gui::kMouseEventHandled;
using platform::gui::kMouseEventNotHandled;
using platform::gui::kRButton;

double free_matrix_unit(double v) { return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0; }

} // namespace

dsp_free_matrix_edit::dsp_free_matrix_edit(dsp::sampler::dsp_modifier* m, const CRect& size, CBitmap* background,
                                           const CPoint& background_offset, const CColor& bars,
                                           const CColor& line, const CColor& outline, const CColor& curve,
                                           CBitmap* skin)
    : CVSTControl(size, nullptr, 0, background,
                  {.bitmaps = {nullptr, skin}, .bitmap_offsets = {background_offset}}),
      modifier(m), bar_colour(bars), line_colour(line), line_outline_colour(outline), curve_colour(curve),
      line_start(size.left, size.bottom), line_end(size.left, size.bottom) {}

dsp_free_matrix_edit::~dsp_free_matrix_edit() = default;

int32_t dsp_free_matrix_edit::step_count() const {
    return std::clamp(modifier->get_custom_curve().get_step_count(), min_steps, max_steps);
}

bool dsp_free_matrix_edit::can_edit() const { return modifier && size_.width() >= 2 && size_.height() >= 2; }

int32_t dsp_free_matrix_edit::step_at(int64_t x) const {
    // Division truncates toward zero: a point just left of the control would land on step 0.
    if (x < int64_t(size_.left) || x >= int64_t(size_.right)) return -1;
    const int64_t n = step_count();
    const int64_t s = (n * (x - int64_t(size_.left))) / int64_t(size_.width());
    return s < 0 || s >= n ? -1 : int32_t(s);
}

double dsp_free_matrix_edit::value_at(int64_t y) const {
    return free_matrix_unit(double(int64_t(size_.bottom) - y) / double(size_.height()));
}

void dsp_free_matrix_edit::set_step(int32_t step, double value) {
    modifier->get_custom_curve().set_step(step, float(free_matrix_unit(value)));
}

void dsp_free_matrix_edit::draw(CDrawContext* context) {
    if (context && getBackground()) getBackground()->draw(context, size_, bitmap_offsets[0]);
    if (!context || !can_edit()) {
        setDirty(false);
        return;
    }
    const dsp::modifier::curve_multi_step_matrix& table = modifier->get_custom_curve();
    const int32_t n = step_count();
    const float w = float(size_.width());
    const float h = float(size_.height());
    const int64_t left = size_.left;
    const int64_t bottom = size_.bottom;

    context->setFillColor(bar_colour);
    for (int32_t i = 0; i < n; ++i) {
        const int64_t x0 = left + int64_t(float(i) * w / float(n));
        const int64_t x1 = left + int64_t(float(i + 1) * w / float(n));
        // A value from a file may be anything: the bar stays inside the control.
        const int64_t y = bottom - int64_t(float(free_matrix_unit(table.get_step(i))) * h);
        const int64_t top = std::min(y, bottom) + 1;
        const int64_t low = std::max(y, bottom);
        if (low - top >= 2) context->fillRect(CRect(x0 + 1, top, x1, low));
    }

    const bool smooth = modifier->has_flag(dsp::sampler::modifier_stepped);
    const float bend = modifier->get_smoothing_bend() * 0.01f;
    const float amount = modifier->get_step_smoothing() * 0.01f;
    CBitmap* skin = get_bitmap(1);
    for (int64_t x = left; x < int64_t(size_.right); ++x) {
        const int64_t s = int64_t(float(x - left) / w * float(n));
        if (x == left + int64_t(float(s) * w / float(n)) || x == left + int64_t(float(s + 1) * w / float(n))) continue;
        const float u = float(free_matrix_unit(double(x - left) / double(size_.width() - 1)));
        const float v = table.evaluate(u, smooth, 0.0f, 1.0f, bend, amount);
        const int64_t yc = bottom - int64_t(float(free_matrix_unit(v)) * h);
        const CRect column(x, std::min(yc, bottom) + 1, x + 1, std::max(yc, bottom));
        if (column.height() < 2) continue;
        context->setFillColor(curve_colour);
        if (skin) skin->draw(context, column, curve_column_look);
    }

    if (line_visible) {
        VST::Controls::clip_scope clip(context, size_);
        context->setFrameColor(line_outline_colour);
        context->drawLine(CPoint(line_start.x, line_start.y - 1), CPoint(line_end.x, line_end.y - 1));
        context->drawLine(CPoint(line_start.x, line_start.y + 1), CPoint(line_end.x, line_end.y + 1));
        context->setFrameColor(line_colour);
        context->drawLine(line_start, line_end);
    }
    setDirty(false);
}

CMouseEventResult dsp_free_matrix_edit::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (!can_edit()) return kMouseEventHandled;
    if ((buttons & kLButton) && !line_mode) {
        painting = true;
        line_mode = false;
    } else if ((buttons & kRButton) && !painting) {
        line_start = line_end = where;
        line_visible = true;
        line_mode = true;
    } else {
        return kMouseEventHandled;
    }
    // Not the point itself, so that the move below does not take it for a repeat.
    last_point = CPoint(where.x + 1, where.y);
    return onMouseMoved(where, buttons);
}

CMouseEventResult dsp_free_matrix_edit::onMouseMoved(CPoint& where, const int32_t&) {
    if (painting) {
        if (where == last_point) return kMouseEventHandled;
        const int32_t s = step_at(where.x);
        if (s < 0) return kMouseEventHandled;
        set_step(s, value_at(where.y));
        setDirty(true);
        last_point = where;
        return kMouseEventHandled;
    }
    if (line_mode) {
        if (where == last_point) return kMouseEventHandled;
        line_end = where;
        setDirty(true);
        last_point = where;
        return kMouseEventHandled;
    }
    return kMouseEventNotHandled;
}

CMouseEventResult dsp_free_matrix_edit::onMouseUp(CPoint&, const int32_t&) {
    if (painting) {
        painting = false;
        line_mode = false;
        return kMouseEventHandled;
    }
    if (!line_mode) return kMouseEventNotHandled;
    painting = false;
    line_mode = false;
    line_visible = false;
    setDirty(true);
    if (!can_edit()) return kMouseEventHandled;
    CPoint start = line_start;
    CPoint end = line_end;
    if (start.x > end.x) std::swap(start, end);
    const int64_t n = step_count();
    const int64_t w = size_.width();
    const int64_t s0 = (n * (int64_t(start.x) - int64_t(size_.left))) / w;
    const int64_t s1 = (n * (int64_t(end.x) - int64_t(size_.left))) / w;
    const double h = double(size_.height());
    const double h0 = double(int64_t(size_.bottom) - int64_t(start.y));
    const double h1 = double(int64_t(size_.bottom) - int64_t(end.y));
    if (s1 > s0) {
        for (int64_t j = 0; j <= s1 - s0; ++j) {
            const int64_t s = s0 + j;
            if (s < 0 || s >= n) continue;
            set_step(int32_t(s), h0 / h + double(j) * ((h1 - h0) / h) / double(s1 - s0));
        }
    } else if (s1 >= 0 && s1 < n) {
        set_step(int32_t(s1), h1 / h);
    }
    return kMouseEventHandled;
}

} // namespace VST::quendel
