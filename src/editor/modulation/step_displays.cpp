#include "editor/modulation/step_displays.h"

#include <algorithm>
#include <cmath>

#include "controls/clip_scope.h"
#include "modulation/step_modulator_module.h"
#include "modulation/step_sequenzer_midi_module.h"

namespace VST::quendel {

namespace {

using platform::gui::kMouseEventHandled;
using platform::gui::kMouseEventNotHandled;

// (|v| + 1 - |v - 1|) / 2: v held to 0..1 (a NaN stays NaN and is stored as 0 by no one: the
// inputs are finite rows).
double step_display_clamp(double v) { return (std::abs(v) + 1.0 - std::abs(v - 1.0)) / 2.0; }

void step_display_fill(CDrawContext* context, const std::vector<CRect>& rects, const CColor& colour) {
    context->setFillColor(colour);
    context->fillRects(rects.data(), rects.size());
}

} // namespace

// ---- the shared part -----------------------------------------------------------------------------

step_display_base::step_display_base(const CRect& size, VST::Controls::CVSTControlListener* l, CBitmap* background,
                                     const CPoint& background_offset, uint32_t style_flags, int32_t base,
                                     const colours& c)
    : CVSTControl(size, l, 0, background, {.bitmap_offsets = {background_offset}, .style = style_flags}),
      listener(l), bar_colour(c.bar), beat_grid_colour(c.beat_grid), step_grid_colour(c.step_grid),
      message_base(base), height(double(size.height())),
      value_per_pixel(size.height() >= 2 ? 1.0 / (double(size.height()) - 1.0) : 0.0), line_colour(c.line),
      line_shadow_colour(c.line_shadow) {}

CCoord step_display_base::step_edge(int32_t i) const {
    const int32_t n = step_count();
    const float w = float(size_.width());
    return size_.left + CCoord(std::trunc(float(i) * w / float(n)));
}

CCoord step_display_base::row_of(double v) const {
    if (!has_rows()) return size_.top;
    return size_.top + CCoord(std::floor((1.0 - v) / value_per_pixel + 0.5));
}

double step_display_base::value_at(CCoord y) const {
    return step_display_clamp(1.0 - double(y - size_.top) * value_per_pixel);
}

int64_t step_display_base::step_at(CCoord x) const {
    const int64_t w = size_.width();
    if (w <= 0) return -1;
    return (int64_t(x - size_.left) * int64_t(step_count())) / w;
}

void step_display_base::send(int32_t offset, void* data) {
    if (listener) listener->message(message_base + offset, data);
}

void step_display_base::send_value_and_step(double value, double step) {
    send(step_message_value, &value);
    send(step_message_step, &step);
}

CMouseEventResult step_display_base::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (painting || drawing_line) return kMouseEventHandled;
    if (!has_rows()) return kMouseEventNotHandled;
    // One column aside, so that the first move always counts as a change.
    last_point = CPoint(where.x + 1, where.y);
    if (buttons & platform::gui::kLButton) {
        painting = true;
    } else if (buttons & platform::gui::kRButton) {
        drawing_line = true;
        line_start = where;
        line_end = where;
        show_line = true;
    } else {
        return kMouseEventNotHandled;
    }
    setDirty(true);
    return onMouseMoved(where, buttons);
}

CMouseEventResult step_display_base::onMouseMoved(CPoint& where, const int32_t& buttons) {
    if (painting)
        paint_move(where, buttons);
    else if (drawing_line)
        line_move(where);
    return kMouseEventHandled;
}

void step_display_base::paint_move(const CPoint& where, int32_t) {
    if (where != last_point) paint_at(where);
}

bool step_display_base::paint_at(const CPoint& where) {
    const int64_t i = step_at(where.x);
    if (i < 0 || i >= step_count()) return false;
    const double v = value_at(where.y);
    write_step(int32_t(i), float(v));
    send_value_and_step(v, double(i));
    last_point = where;
    setDirty(true);
    return true;
}

void step_display_base::line_move(const CPoint& where) {
    if (where == last_point) return;
    line_end = where;
    const int64_t i = std::clamp<int64_t>(step_at(where.x), 0, step_count() - 1);
    send_value_and_step(value_at(where.y), double(i));
    last_point = where;
    setDirty(true);
}

void step_display_base::apply_line() {
    CPoint a = line_start;
    CPoint b = line_end;
    if (b.x < a.x) std::swap(a, b);
    const int64_t n = step_count();
    const int64_t i0 = step_at(a.x);
    const int64_t i1 = step_at(b.x);
    const double k = value_per_pixel;
    const double sy = double(a.y - size_.top);
    const double ey = double(b.y - size_.top);
    if (i1 <= i0) {
        if (i1 >= 0 && i1 < n) write_step(int32_t(i1), float(step_display_clamp(1.0 - ey * k)));
        return;
    }
    // Only the steps that exist: a line from far outside costs no more than one inside.
    const double span = double(i1 - i0);
    for (int64_t i = std::max<int64_t>(i0, 0); i <= std::min<int64_t>(i1, n - 1); ++i)
        write_step(int32_t(i), float(step_display_clamp((1.0 - k * sy) + double(i - i0) * (sy - ey) * k / span)));
}

CMouseEventResult step_display_base::onMouseUp(CPoint&, const int32_t&) {
    if (drawing_line) {
        apply_line();
        show_line = false;
        setDirty(true);
    }
    painting = false;
    drawing_line = false;
    send(step_message_value_done, nullptr);
    send(step_message_step_done, nullptr);
    return kMouseEventHandled;
}

void step_display_base::add_dots(std::vector<CRect>& dots, CCoord x, int32_t every) const {
    // One-pixel rectangles: the fill rule hits exactly the pixel.
    for (CCoord y = size_.top; y < size_.bottom - 1; y += every) dots.emplace_back(x, y, x + 1, y + 1);
}



void step_display_base::draw_bars(CDrawContext* context, CCoord base) {
    const int32_t n = step_count();
    std::vector<CRect> bars;
    bars.reserve(std::size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const CCoord yv = row_of(double(read_step(i)));
        const CCoord low = std::min(base, yv);
        const CCoord high = std::max(base, yv);
        if (high - low > 1) bars.emplace_back(step_edge(i) + 1, low, step_edge(i + 1), high);
    }
    step_display_fill(context, bars, bar_colour);
}

void step_display_base::draw_line(CDrawContext* context) {
    if (!show_line) return;
    VST::Controls::clip_scope clip(context, size_);
    context->setFrameColor(line_shadow_colour);
    context->drawLine(CPoint(line_start.x, line_start.y - 1), CPoint(line_end.x, line_end.y - 1));
    context->drawLine(CPoint(line_start.x, line_start.y + 1), CPoint(line_end.x, line_end.y + 1));
    context->setFrameColor(line_colour);
    context->drawLine(line_start, line_end);
}

// ---- the step modulator's ------------------------------------------------------------------------

step_mod_display::step_mod_display(const CRect& size, VST::Controls::CVSTControlListener* l, CBitmap* background,
                                   const CPoint& background_offset, const CPoint& bipolar_offset, uint32_t style_flags,
                                   int32_t base, const CColor& bar, const CColor& zero_line, const CColor& beat_grid,
                                   const CColor& step_grid, dsp::sampler::step_sequenzer_modifier_module& module,
                                   const CColor& line, const CColor& line_shadow)
    : step_display_base(size, l, background, background_offset, style_flags, base,
                        {bar, beat_grid, step_grid, line, line_shadow}),
      step_module(module), zero_line_colour(zero_line), bipolar_background_offset(bipolar_offset) {}

int32_t step_mod_display::step_count() const {
    return std::clamp(step_module.get_step_count(), 1, dsp::sampler::step_sequenzer_modifier_module::max_steps);
}

bool step_mod_display::is_bipolar() const { return step_module.has_step_flag(dsp::sampler::step_bipolar); }

float step_mod_display::read_step(int32_t i) const { return step_module.get_step(i); }

void step_mod_display::write_step(int32_t i, float value) { step_module.set_step(i, value); }

void step_mod_display::draw(CDrawContext* context) {
    const bool bipolar = is_bipolar();
    if (CBitmap* ground = getBackground())
        ground->draw(context, size_, bipolar ? bipolar_background_offset : bitmap_offsets[0]);
    if (has_rows()) {
        const int32_t n = step_count();
        // With more than 64 steps only the beat lines: the others would touch.
        std::vector<CRect> beats, steps;
        if (n >= 2)
            for (int32_t i = 1; i < n; ++i) {
                if (i % 4 == 0)
                    add_dots(beats, step_edge(i), 2);
                else if (n <= 64)
                    add_dots(steps, step_edge(i), 6);
            }
        step_display_fill(context, beats, beat_grid_colour);
        step_display_fill(context, steps, step_grid_colour);
        const CCoord y0 = centre_row();
        draw_bars(context, bipolar ? y0 : size_.bottom);
        if (bipolar) {
            context->setFillColor(zero_line_colour);
            context->fillRect(CRect(size_.left, y0, size_.right, y0 + 1));
        }
        draw_line(context);
    }
    setDirty(false);
}

// ---- the step sequencer's ------------------------------------------------------------------------

step_seq_display::step_seq_display(const CRect& size, VST::Controls::CVSTControlListener* l, CBitmap* background,
                                   const CPoint& background_offset, uint32_t style_flags, int32_t base,
                                   const CColor& bar, const CColor& beat_grid, const CColor& step_grid,
                                   dsp::sampler::step_sequenzer_midi_module& module, const CColor& line,
                                   const CColor& line_shadow)
    : step_display_base(size, l, background, background_offset, style_flags, base,
                        {bar, beat_grid, step_grid, line, line_shadow}),
      step_module(module) {}

int32_t step_seq_display::step_count() const {
    return std::clamp(step_module.get_step_count(), 1, dsp::sampler::step_sequenzer_midi_module::max_played_steps);
}

int32_t step_seq_display::grid() const { return std::max(step_module.get_group_size(), 1); }

float step_seq_display::read_step(int32_t i) const { return step_module.get_step(i); }

void step_seq_display::write_step(int32_t i, float value) {
    step_module.set_step(i, value);
    step_module.set_changed(true);
}

CMouseEventResult step_seq_display::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (painting || drawing_line) return kMouseEventHandled;
    shift_was_down = false;
    fine_adjust = false;
    fine_step = 0;
    fine_value = 0.0f;
    return step_display_base::onMouseDown(where, buttons);
}

void step_seq_display::paint_move(const CPoint& where, int32_t buttons) {
    const bool shift = (buttons & platform::gui::kShift) != 0;
    if (!shift && shift_was_down) fine_adjust = false;
    if (shift && !shift_was_down) {
        // Locks onto the step under the pointer; one outside the steps is never touched.
        fine_adjust = true;
        const int64_t s = step_at(where.x);
        const bool inside = s >= 0 && s < step_count();
        fine_step = inside ? int32_t(s) : -1;
        fine_value = inside ? read_step(fine_step) * 127.0f : 0.0f;
    }
    if (!fine_adjust) {
        if (where != last_point && !paint_at(where)) return;
    } else {
        const int32_t dy = int32_t(where.y - last_point.y);
        if ((dy > 3 || dy < -3) && fine_step >= 0 && fine_step < step_count()) {
            last_point = where;
            const float f = fine_value - float(dy / 3);
            fine_value = (std::abs(f) + 127.0f - std::abs(f - 127.0f)) / 2.0f;
            const float stored = fine_value / 127.0f;
            write_step(fine_step, stored);
            setDirty(true);
            send_value_and_step(double(stored), double(fine_step));
        }
    }
    shift_was_down = shift;
}

void step_seq_display::draw(CDrawContext* context) {
    if (CBitmap* ground = getBackground()) ground->draw(context, size_, bitmap_offsets[0]);
    if (has_rows()) {
        draw_bars(context, size_.bottom);
        const int32_t n = step_count();
        const int32_t g = grid();
        std::vector<CRect> beats, steps;
        if (n >= 2)
            for (int32_t i = 1; i < n; ++i) add_dots(i % g == 0 ? beats : steps, step_edge(i), i % g == 0 ? 2 : 6);
        step_display_fill(context, beats, beat_grid_colour);
        step_display_fill(context, steps, step_grid_colour);
        draw_line(context);
    }
    setDirty(false);
}

} // namespace VST::quendel
