#include "editor/modulation/free_envelope_display.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "controls/clip_scope.h"
#include "controls/value_formatters.h"
#include "gui/ticks.h"
#include "modulation/ahdsr_segment.h"
#include "modulation/flexible_ahdsr_dsp_module.h"
#include "modulation/value_markers.h"

namespace VST::quendel {

namespace {

using dsp::modifier::value_marker;
using dsp::modifier::value_markers;
using platform::gui::kMouseEventHandled;
using platform::gui::kMouseEventNotHandled;

constexpr CColor envelope_red{255, 0, 0, 255};
constexpr CColor envelope_green{0, 255, 0, 255};
constexpr CColor envelope_yellow{255, 255, 0, 255};
constexpr CCoord envelope_bipolar_rows = 186;
constexpr double envelope_fine_level = 0.0005;
constexpr double envelope_fine_curve = 0.05;

// A channel 10 % of the way from the dark base toward it.
CColor envelope_dim(const CColor& c) {
    const auto mix = [](uint8_t ch, int base) { return uint8_t(int((double(ch) - base) * 0.1 + base + 0.5)); };
    return CColor{mix(c.red, 26), mix(c.green, 36), mix(c.blue, 48), mix(c.alpha, 255)};
}

// The level of a segment at its middle, where its handle sits.
float envelope_handle_level(float a, float b, float curve) {
    return dsp::ahdsr_curve_table::level_at(curve * 0.01f, a, b, 0.5);
}

// The ring of pixels just inside the rectangle, as the stroked rectangle of the draw context.
void envelope_outline(std::vector<CRect>& out, const CRect& r) {
    out.emplace_back(r.left, r.top, r.right, r.top + 1);
    out.emplace_back(r.left, r.bottom - 1, r.right, r.bottom);
    out.emplace_back(r.left, r.top + 1, r.left + 1, r.bottom - 1);
    out.emplace_back(r.right - 1, r.top + 1, r.right, r.bottom - 1);
}

void envelope_fill(CDrawContext* context, const std::vector<CRect>& rects, const CColor& colour) {
    context->setFillColor(colour);
    context->fillRects(rects.data(), rects.size());
}

std::string envelope_reduced(int64_t r) {
    static constexpr std::pair<int64_t, const char*> denominators[] = {
        {64, " / 2"}, {32, " / 4"}, {16, " / 8"}, {8, " / 16"}, {4, " / 32"}, {2, " / 64"}};
    for (const auto& [d, text] : denominators)
        if (r % d == 0) return std::to_string(r / d) + text;
    return std::to_string(r) + " / 128";
}

} // namespace

// ---- note values -----------------------------------------------------------------------------------

std::string format_note_value(int64_t n) {
    if (n == 0) return " 0";
    std::string text = " ";
    const int64_t whole = n / 128;
    const int64_t rest = n - 128 * whole;
    if (whole != 0) {
        text += std::to_string(whole);
        if (rest != 0) text += "  ";
    }
    if (rest != 0) text += envelope_reduced(rest);
    return text;
}

void format_note_time(char* buffer, std::string_view, double value, double scale, double offset) {
    const double time = value * scale + offset;
    const double notes = std::floor(time + 0.5) * 0.064 + 0.1;
    // Far beyond any envelope: held to what 64 bits count.
    const double held = std::isfinite(notes) ? std::clamp(notes, -9.0e18, 9.0e18) : 0.0;
    VST::Controls::write_formatted(buffer, format_note_value(int64_t(held)));
}

envelope_grid envelope_grid_for(double grid_base, double ms_per_pixel) {
    envelope_grid g;
    const double mpp = ms_per_pixel > 0.0 && std::isfinite(ms_per_pixel) ? ms_per_pixel : 1.0;
    if (grid_base / mpp >= 60.0) {
        int32_t halvings = 0;
        g.step = 1000.0;
        while (halvings < 5 && g.step / 2.0 / mpp > 60.0) {
            g.step /= 2.0;
            ++halvings;
        }
        g.parts = halvings <= 2 ? 8 : halvings <= 4 ? 4 : 2;
    } else {
        int32_t doublings = 0;
        g.step = 2000.0;
        while (doublings < 4 && g.step / mpp < 60.0) {
            g.step *= 2.0;
            ++doublings;
        }
        g.parts = doublings % 2 == 0 ? 4 : 8;
    }
    return g;
}

// ---- the display -----------------------------------------------------------------------------------

free_envelope_display::free_envelope_display(const CRect& size, VST::Controls::CVSTControlListener* l,
                                             dsp::sampler::flexible_ahdsr_dsp_module& m, CBitmap* background,
                                             const CPoint& background_offset, CBitmap* shared_bitmap,
                                             const CColor& curve, int32_t message, const CColor& grid)
    : CVSTControl(size, l, 0, background,
                  {.bitmaps = {shared_bitmap}, .bitmap_offsets = {background_offset}}),
      module(m), listener(l), width(double(size.width())), height(double(size.height())),
      level_per_pixel(size.height() > 1 ? 1.0 / (double(size.height()) - 1.0) : 1.0), curve_colour(curve),
      change_message(message), grid_colour(grid) {
    end_time = module.copy_markers().end_position();
    set_ms_per_pixel(width > 1.0 ? end_time / (width - 1.0) : 1.0);
}

void free_envelope_display::set_ms_per_pixel(double ms) {
    ms_per_pixel = ms >= 1.0 && std::isfinite(ms) ? ms : 1.0;
    time_axis.origin = time_origin;
    time_axis.units_per_pixel = ms_per_pixel;
    setDirty(true);
}

CCoord free_envelope_display::column_of(double t) const {
    const double c = (t - time_origin) / ms_per_pixel - scroll;
    return CCoord(std::clamp(std::trunc(c), -1.0e9, 1.0e9));
}

CCoord free_envelope_display::row_of(double v) const {
    return CCoord(std::floor((level_max - v) / level_per_pixel + 0.5));
}

double free_envelope_display::snap_step() const { return envelope_grid_for(grid_base, ms_per_pixel).part(); }

bool free_envelope_display::hitTest(const CPoint& where, int32_t) {
    return where.x >= size_.left - 6 && where.x <= size_.right + 6 && where.y >= size_.top - 6 &&
           where.y <= size_.bottom + 6;
}

void free_envelope_display::notify() {
    if (listener) listener->message(change_message, this);
}

// ---- pressing ---------------------------------------------------------------------------------------

bool free_envelope_display::press_on(value_markers& list, const CPoint& where, bool alt) {
    const auto x_of = [&](double t) { return size_.left + column_of(t); };
    const auto y_of = [&](double v) { return size_.top + row_of(v); };
    const auto inside = [&](CCoord cx, CCoord cy, CCoord r) {
        return where.x >= cx - r && where.x < cx + r && where.y >= cy - r && where.y < cy + r;
    };
    for (std::size_t i = 0; i < list.size(); ++i) {
        const value_marker m = list[i];
        if (inside(x_of(m.position), y_of(m.value), 6)) {
            list.deselect_all();
            if (alt)
                list.select_from(m.position);
            else
                list.select_at(m.position);
            list.save_copy();
            hit_marker = true;
            deletable = !m.has(dsp::modifier::marker_main);
            return true;
        }
        if (i == 0) continue;
        const value_marker p = list[i - 1];
        const CCoord d = column_of(m.position) - column_of(p.position);
        const CCoord hx = x_of(p.position) + (d >> 1);
        if (d > 0 && inside(hx, size_.top + row_of(envelope_handle_level(p.value, m.value, m.curve)), 4)) {
            list.deselect_all();
            list.select_at(m.position);
            list.save_copy();
            falling = m.value < p.value;
            hit_curve = true;
            return true;
        }
        if (d > 0 && p.has(dsp::modifier::marker_loop_start)) {
            const auto end = list.find_release_from(m.position);
            if (end != list.end() &&
                inside(hx, size_.top + row_of(envelope_handle_level(end->value, m.value, m.curve)), 4)) {
                const float loop_level = end->value;
                list.deselect_all();
                list.select_at(m.position);
                list.save_copy();
                falling = m.value < loop_level;
                hit_curve = true;
                return true;
            }
        }
        if (d >= 2) {
            const dsp::ahdsr_curve_table curve(m.curve * 0.01f, p.value, m.value, uint32_t(std::min<CCoord>(d, 1 << 20)));
            const CCoord x0 = x_of(p.position);
            if (where.x > x0 && where.x < x0 + d) {
                const CCoord yi = size_.top + row_of(double(curve[std::size_t(where.x - x0)]));
                if (where.y >= yi - 4 && where.y < yi + 4) {
                    list.deselect_all();
                    list.select_at(p.position);
                    list.select_at(m.position);
                    list.save_copy();
                    hit_marker = true;
                    deletable = false;
                    setDirty(true);
                    return true;
                }
            }
        }
    }
    return false;
}

void free_envelope_display::add_marker(value_markers& list, const CPoint& where) {
    double t = (double(where.x - size_.left) + scroll) * ms_per_pixel + time_origin;
    if (note_mode) {
        const double g = snap_step();
        t = std::trunc((t + g / 2.0) / g) * g;
    }
    t = std::max(t, 0.0);
    const double v = std::clamp(level_max - double(where.y - size_.top) * level_per_pixel, level_min, level_max);
    list.deselect_all();
    list.insert(value_marker(t, float(v), 0, 0.0f, dsp::modifier::marker_selected));
    list.save_copy();
    hit_marker = true;
    deletable = false;
    setDirty(true);
}

CMouseEventResult free_envelope_display::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (!can_edit()) return kMouseEventNotHandled;
    anchor = where;
    hit_marker = false;
    hit_curve = false;
    falling = false;
    deletable = true;
    const bool alt = (buttons & platform::gui::kAlt) != 0;
    std::size_t selected = 0;
    module.edit_markers([&](value_markers& list) {
        if (!press_on(list, where, alt)) add_marker(list, where);
        end_time = list.end_position();
        selected = list.count_selected();
    });
    notify();
    if (hit_marker) {
        click_deadline = int32_t(uint32_t(platform::gui::current_ticks()) + uint32_t(quick_click_ms));
        last_point = where;
        time_unlocked = false;
        level_unlocked = false;
        fine_mode = false;
        marker_drag = true;
        delete_on_release = deletable && selected == 1;
        return kMouseEventHandled;
    }
    last_point = where;
    fine_mode = false;
    curve_drag = true;
    return onMouseMoved(where, buttons);
}

// ---- dragging ----------------------------------------------------------------------------------------

void free_envelope_display::drag_marker(value_markers& list, const CPoint& where, bool shift) {
    if (shift) {
        list.restore_copy();
        list.add_to_selected_values(float(double(anchor.y - where.y) * envelope_fine_level));
        return;
    }
    const CCoord limit = time_unlocked || level_unlocked ? 10 : 1;
    if (std::abs(where.x - anchor.x) > limit) time_unlocked = true;
    if (std::abs(where.y - anchor.y) > limit) level_unlocked = true;
    list.restore_copy();
    if (time_unlocked) {
        double dt = double(where.x - anchor.x) * ms_per_pixel;
        if (note_mode) {
            const double g = snap_step();
            const double t0 = list.first_selected_position();
            dt = std::trunc((g / 2.0 + t0 + dt) / g) * g - t0;
        }
        list.move_selected(dt);
    }
    if (level_unlocked) list.add_to_selected_values(float(double(anchor.y - where.y) * level_per_pixel));
}

void free_envelope_display::drag_curve(value_markers& list, const CPoint& where, bool shift) {
    list.restore_copy();
    double d = falling ? double(where.y - anchor.y) : double(anchor.y - where.y);
    if (shift) d *= envelope_fine_curve;
    list.add_to_selected_curves(float(d));
}

CMouseEventResult free_envelope_display::onMouseMoved(CPoint& where, const int32_t& buttons) {
    const bool left = (buttons & platform::gui::kLButton) != 0;
    const bool shift = (buttons & platform::gui::kShift) != 0;
    if (marker_drag) {
        delete_on_release = false;
        if (!left) return kMouseEventHandled;
    } else if (!curve_drag || !left) {
        return kMouseEventNotHandled;
    }
    if (shift == fine_mode && where == last_point) return kMouseEventHandled;
    // One publish for the event: the Shift change's save and the step from it.
    module.edit_markers([&](value_markers& list) {
        if (shift != fine_mode) {
            list.save_copy();
            anchor = where;
        }
        fine_mode = shift;
        if (where == last_point) return;
        if (marker_drag)
            drag_marker(list, where, shift);
        else
            drag_curve(list, where, shift);
        end_time = list.end_position();
    });
    if (where == last_point) return kMouseEventHandled;
    last_point = where;
    notify();
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult free_envelope_display::onMouseUp(CPoint&, const int32_t&) {
    if (marker_drag) {
        // Wrapping milliseconds: below the deadline while the difference is negative.
        const bool quick = platform::gui::ticks_between(click_deadline, platform::gui::current_ticks()) < 0;
        if (delete_on_release && deletable && quick) {
            bool removed = false;
            module.edit_markers([&](value_markers& list) {
                if (list.count_selected() != 1) return;
                list.remove_selected();
                end_time = list.end_position();
                removed = true;
            });
            if (removed) {
                notify();
                setDirty(true);
            }
        }
        delete_on_release = false;
        marker_drag = false;
        return kMouseEventHandled;
    }
    if (curve_drag) {
        curve_drag = false;
        return kMouseEventHandled;
    }
    return kMouseEventNotHandled;
}

// ---- drawing ---------------------------------------------------------------------------------------

// Segments that join and share a colour are stroked as one line: each stroke is one operation
// of the draw context, and a line of many short segments would otherwise cost one per segment.
void free_envelope_display::segment_run::flush(CDrawContext* context) {
    if (points.empty()) return;
    const CColor dim = envelope_dim(colour);
    context->setFrameColor(dim);
    context->drawLines(points.data(), points.size());
    for (CPoint& p : points) p.y += 2;
    context->drawLines(points.data(), points.size());
    for (CPoint& p : points) p.y -= 1;
    context->setFrameColor(colour);
    context->drawLines(points.data(), points.size());
    points.clear();
}

void free_envelope_display::draw_segment(CDrawContext* context, segment_run& run, double t0, float a, double t1,
                                         float b, float curve, bool selected) {
    const CCoord x0 = size_.left + column_of(t0);
    const CCoord x1 = size_.left + column_of(t1);
    const CCoord d = x1 - x0;
    const CColor colour = selected ? envelope_red : curve_colour;
    const CPoint first(x0, size_.top + row_of(a) - 1);
    if (!run.points.empty() && (run.colour != colour || run.points.back() != first)) run.flush(context);
    run.colour = colour;
    if (run.points.empty()) run.points.push_back(first);
    if (d >= 2) {
        // One sample per column; columns far outside the display are not worth a sample.
        const dsp::ahdsr_curve_table table(curve * 0.01f, a, b, uint32_t(std::min<CCoord>(d, 1 << 20)));
        const CCoord from = std::max<CCoord>(1, size_.left - 1 - x0);
        const CCoord to = std::min<CCoord>(d - 1, size_.right + 1 - x0);
        for (CCoord i = from; i <= to; ++i)
            run.points.emplace_back(x0 + i, size_.top + row_of(double(table[std::size_t(i)])) - 1);
    }
    run.points.emplace_back(x1, size_.top + row_of(b) - 1);
}

void free_envelope_display::add_handle(std::vector<CRect>& handles, double t0, float a, double t1, float b,
                                       float curve) const {
    const CCoord d = column_of(t1) - column_of(t0);
    if (d <= 0) return;
    const CCoord x = size_.left + column_of(t0) + (d >> 1);
    if (x < size_.left || x > size_.right - 1) return;
    const CCoord y = size_.top + row_of(envelope_handle_level(a, b, curve));
    envelope_outline(handles, CRect(x - 1, y - 1, x + 1, y + 1));
}

void free_envelope_display::draw_grid(CDrawContext* context) {
    const envelope_grid g = envelope_grid_for(grid_base, ms_per_pixel);
    std::vector<CRect> lines;
    // From the first step whose last part can reach the display.
    const double left_time = scroll * ms_per_pixel + time_origin;
    double k = std::max(0.0, std::floor(left_time / g.step) - 1.0);
    for (int32_t guard = 0; guard < 100000; ++guard, k += 1.0) {
        const double t = k * g.step;
        if (size_.left + column_of(t) >= size_.right) break;
        for (int32_t i = 0; i < g.parts; ++i) {
            const CCoord x = size_.left + column_of(t + double(i) * g.part());
            if (x >= size_.left && x < size_.right) lines.emplace_back(x, size_.top, x + 1, size_.bottom);
        }
    }
    envelope_fill(context, lines, grid_colour);
}

void free_envelope_display::draw(CDrawContext* context) {
    loop_colour = loop_line_colour;
    VST::Controls::clip_scope clip(context, size_);
    if (CBitmap* ground = getBackground()) {
        CPoint from = bitmap_offsets[0];
        if (bipolar) from.y += envelope_bipolar_rows;
        ground->draw(context, size_, from);
    }
    if (!can_edit()) {
        setDirty(false);
        return;
    }
    if (note_mode) draw_grid(context);
    const value_markers list = module.copy_markers();
    const auto x_of = [&](double t) { return size_.left + column_of(t); };
    const auto y_of = [&](double v) { return size_.top + row_of(v); };
    // The small shapes are gathered and filled at once after the segments, one fill a colour.
    std::vector<CRect> selected_markers, markers, handles, loop_dots;
    segment_run run;
    const auto add_marker_box = [&](const value_marker& m) {
        const CCoord x = x_of(m.position);
        if (x < size_.left || x > size_.right - 1) return;
        const CCoord y = y_of(m.value);
        envelope_outline(m.has(dsp::modifier::marker_selected) ? selected_markers : markers,
                         CRect(x - 2, y - 2, x + 2, y + 2));
    };
    if (!list.empty()) {
        add_marker_box(list[0]);
        bool wrap_pending = false;
        bool loop_open = false;
        value_marker loop_start;
        value_marker loop_end;
        for (std::size_t i = 1; i < list.size(); ++i) {
            const value_marker& p = list[i - 1];
            const value_marker& m = list[i];
            if (wrap_pending) {
                draw_segment(context, run, p.position, loop_end.value, m.position, m.value, m.curve, false);
                add_handle(handles, p.position, loop_end.value, m.position, m.value, m.curve);
                wrap_pending = false;
            }
            const bool both = p.has(dsp::modifier::marker_selected) && m.has(dsp::modifier::marker_selected);
            draw_segment(context, run, p.position, p.value, m.position, m.value, m.curve, both);
            add_handle(handles, p.position, p.value, m.position, m.value, m.curve);
            add_marker_box(m);
            const CCoord xm = x_of(m.position);
            if ((m.has(dsp::modifier::marker_loop_start) || m.has(dsp::modifier::marker_release)) &&
                xm >= size_.left && xm < size_.right)
                for (CCoord y = size_.top; y < size_.bottom; y += 2) loop_dots.emplace_back(xm, y, xm + 1, y + 1);
            if (m.has(dsp::modifier::marker_loop_start)) {
                const auto end = list.find_release_from(m.position);
                if (end != list.end()) {
                    loop_start = m;
                    loop_end = *end;
                    loop_open = true;
                    wrap_pending = true;
                }
            } else if (loop_open && m.has(dsp::modifier::marker_release)) {
                const CCoord y = y_of(m.value);
                const CCoord from = std::max(x_of(loop_start.position) + 2, size_.left - 1);
                for (CCoord x = from; x < xm && x < size_.right; x += 2) loop_dots.emplace_back(x, y, x + 1, y + 1);
                loop_open = false;
            }
        }
    }
    run.flush(context);
    envelope_fill(context, loop_dots, loop_colour);
    envelope_fill(context, handles, envelope_yellow);
    envelope_fill(context, markers, envelope_green);
    envelope_fill(context, selected_markers, envelope_red);
    setDirty(false);
}

// ---- the ruler ----------------------------------------------------------------------------------------

std::string display_move_area_ex::make_label(double t) const {
    const double n = t * 0.064;
    return format_note_value(std::isfinite(n) ? int64_t(std::clamp(n, -9.0e18, 9.0e18)) : 0);
}

void display_move_area_ex::draw_handle(CDrawContext* context) {
    if (note_mode == 0 || !view_info) {
        display_move_area::draw_handle(context);
        return;
    }
    draw_background(context);
    const double mpp = view_info->units_per_pixel;
    const envelope_grid g = envelope_grid_for(grid_base, mpp);
    const int64_t h = size_.height();
    context->setFont(font_name, font_size, platform::gui::kNormalFace);
    context->setFillColor(color);
    context->setFontColor(color);
    const auto column = [&](double t) {
        return CCoord(x_offset) + CCoord(std::trunc((t - view_info->origin) / mpp)) - model->position;
    };
    const double step_pixels = g.step / mpp;
    double k = std::max(0.0, std::floor((double(model->position) * mpp) / g.step) - 1.0);
    for (int32_t guard = 0; guard < 100000; ++guard, k += 1.0) {
        const double t = k * g.step;
        const CCoord c = column(t);
        if (double(c) < -step_pixels) continue;
        if (c >= size_.width()) break;
        for (int32_t i = 0; i < g.parts; ++i) {
            const CCoord x = column(t + double(i) * g.part());
            // The major tick, the middle one at half the step, small ones between.
            const int32_t tick = i == 0 ? ruler_major_tick : i * 2 == g.parts ? ruler_medium_tick : ruler_small_tick;
            context->fillRect(CRect(x, h - tick, x + 1, h));
        }
        label = make_label(t);
        context->drawString(label, CRect(c, 2, c + 100, h - 2), false, platform::gui::kLeftText);
    }
}

} // namespace VST::quendel
