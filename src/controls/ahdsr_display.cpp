#include "controls/ahdsr_display.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "controls/clip_scope.h"
#include "controls/control_bounds.h"
#include "controls/value_formatters.h"
#include "gui/frame.h"
#include "gui/gui_log.h"
#include "modulation/ahdsr_segment.h"

namespace VST::Controls {

namespace {

int32_t truncated(double value) {
    if (!(value == value)) return 0;
    return int32_t(std::clamp(value, -1.0e9, 1.0e9));
}

int32_t clamped(int32_t value, int32_t low, int32_t high) {
    return std::max(low, std::min(value, high));
}

// Float rounding of a ratio times its own denominator may land just below the integer it came
// from; truncation would then lose a pixel.
constexpr double truncation_tolerance = 1.0e-3;

control_setup display_setup(CBitmap* highlight_background, const CPoint& background_offset, uint32_t style) {
    control_setup setup;
    setup.bitmaps[0] = highlight_background;
    setup.bitmap_offsets[0] = background_offset;
    setup.alpha = 255;
    setup.style = style;
    setup.transparent_bitmaps = false;
    setup.enabled = true;
    return setup;
}

} // namespace

int32_t vst_ahdsr_display::geometry::y_of(double display_level) const {
    return base_y - 1 - truncated(display_level * double(content_height - 1) + 0.5);
}

vst_ahdsr_display::vst_ahdsr_display(const CRect& size, CControlListener* listener, int32_t tag,
                                     CBitmap* background, CBitmap* highlight_background,
                                     const CPoint& background_offset, uint32_t style_,
                                     const CColor& fill_color_, const CColor& line_color_,
                                     bool level_scale_fixed_, const CRect& graph_area_,
                                     const std::string& label_font_, int32_t label_font_size_,
                                     int32_t level_label_mode_, const CColor& time_label_color_,
                                     const CRect& label_row_, const CColor& grid_color_)
    : CVSTMasterControl(size, listener, tag, background,
                        display_setup(highlight_background, background_offset, style_)),
      fill_color(fill_color_), line_color(line_color_), time_label_color(time_label_color_),
      level_scale_fixed(level_scale_fixed_), graph_area(bounds::rect(graph_area_)), label_font(label_font_),
      label_font_size(bounds::font_size(label_font_size_)), level_label_mode(level_label_mode_),
      label_row(bounds::rect(label_row_)),
      grid_color(grid_color_) {}

vst_ahdsr_display::~vst_ahdsr_display() = default;

bool vst_ahdsr_display::isDirty() const {
    for (const CControl* partner : partners)
        if (partner->isDirty()) return true;
    return CVSTMasterControl::isDirty();
}

std::string vst_ahdsr_display::format_time(double milliseconds) {
    const double ms = std::floor(milliseconds + 0.5);
    char buffer[64];
    if (ms <= 999.0) {
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, int64_t(std::max(ms, -1.0e15))).ptr;
        return std::string(buffer, end) + " ms";
    }
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, ms / 1000.0, std::chars_format::fixed, 3);
    return std::string(buffer, result.ptr) + " s";
}

int32_t vst_ahdsr_display::content_width(double zoom_x) const {
    return truncated(double(graph_area.width()) * zoom_x + 0.1);
}

// ---- drawing --------------------------------------------------------------------------------

void vst_ahdsr_display::draw(CDrawContext* context) {
    platform::gui::COffscreenContext offscreen(getWidth(), getHeight(), platform::gui::kBlackCColor);
    if (offscreen.hasPixels()) {
        draw_offscreen(&offscreen);
        offscreen.copyFrom(context, size_);
    }
    setDirty(false);
}

void vst_ahdsr_display::draw_offscreen(CDrawContext* context) {
    const CRect whole(0, 0, getWidth(), getHeight());
    {
        const clip_scope clip(context, whole);
        if (CBitmap* bitmap = background_bitmap())
            bitmap->draw(context, whole, bitmap_offsets[0]);
        else {
            context->setFillColor(platform::gui::kBlackCColor);
            context->fillRect(whole);
        }
    }
    if (!enabled) return;
    partner_values p;
    if (!read_partners(p)) return;
    draw_envelope(context, p);
}

bool vst_ahdsr_display::read_partners(partner_values& p) {
    if (partners.size() != partner_count) {
        // The owner's programming error: reported once, never an abort inside a host's draw.
        if (!partner_error_logged) {
            partner_error_logged = true;
            platform::gui::log_message("vst_ahdsr_display: ControlParams.size() == 12 failed");
        }
        return false;
    }
    for (size_t i = 0; i < partner_count; ++i) p[i] = partner_value(i);
    return true;
}

double vst_ahdsr_display::partner_value(size_t index) const {
    // Every partner is a 0..1 value; anything else (a description's extreme value, NaN) is
    // held to that range, so that the zoom and the content width stay bounded.
    const double v = double(partners[index]->getValue());
    return v > 0.0 ? std::min(v, 1.0) : 0.0;
}

vst_ahdsr_display::geometry vst_ahdsr_display::layout(const partner_values& p) {
    geometry g;
    g.area = graph_area;
    g.decibel = level_label_mode == 0;
    const int32_t aw = int32_t(graph_area.width());
    const int32_t ah = int32_t(graph_area.height());
    g.zoom_x = 1.0 + 7.0 * p[horizontal_zoom];
    const double zoom_y = 1.0 + 2.0 * p[vertical_zoom];

    // Horizontal: the view centre stays where the user put it across zoom changes.
    g.content_width = content_width(g.zoom_x);
    if (g.zoom_x == 1.0) centre_ratio = 0.5f;
    scroll_x = truncated(double(centre_ratio) * g.content_width - aw / 2 + truncation_tolerance);
    scroll_x = clamped(scroll_x, 0, std::max(g.content_width - aw, 0));

    g.content_height = truncated(double(ah) * zoom_y + 0.1);
    scroll_y = clamped(scroll_y, 0, std::max(g.content_height - ah, 0));
    g.base_y = int32_t(graph_area.top) - scroll_y + g.content_height;

    // Levels: against full scale, or against the larger level; two zero levels against 1.
    double scale = level_scale_fixed ? 1.0 : std::max(p[peak_level], p[sustain_level]);
    if (!(scale > 0.0)) scale = 1.0;
    const auto display_level = [scale](double level) {
        return 1.0 - std::pow(std::max(1.0 - level / scale, 0.0), 0.6);
    };
    g.peak = display_level(p[peak_level]);
    g.sustain = display_level(p[sustain_level]);
    g.unity_y = g.base_y - truncated(unity_display_level * g.content_height);
    g.loud = p[peak_level] > double(unity_level) || p[sustain_level] > double(unity_level);

    // Segment widths by the square roots of the times; the plateaus never narrower than m.
    const double ta = std::sqrt(p[attack_time]), th = std::sqrt(p[hold_time]), td = std::sqrt(p[decay_time]),
                 ts = std::sqrt(p[sustain_time]), tr = std::sqrt(p[release_time]);
    double sum = ta + th + td + ts + tr;
    if (sum == 0.0) sum = 1.0;
    const double b = g.content_width;
    const double m = truncated(double(plateau_minimum) * g.zoom_x);
    const double a = ta / sum * b, h = std::max(th / sum * b, m), d = td / sum * b,
                 s = std::max(ts / sum * b, m), r = tr / sum * b;
    const double u = a + h, v = u + d, w = v + s, total = w + r;
    const CCoord left = graph_area.left - scroll_x;
    const double ends[4] = {a, u, v, w};
    g.x[0] = left;
    for (int i = 0; i < 4; ++i)
        g.x[i + 1] = left + (total > 0.0 ? truncated(ends[i] / total * b + 0.5) : 0);
    g.x[5] = left + g.content_width;
    return g;
}

void vst_ahdsr_display::draw_envelope(CDrawContext* context, const partner_values& p) {
    const geometry g = layout(p);
    // The polygon: base line, attack, hold, decay, sustain, release, back along the base line.
    // Only the curve points over the graph area (and a pixel beyond each side) go into the
    // polygon: whatever the zoom, a draw costs what the default view's does. The points left
    // out lie on one side of the area and change nothing inside it.
    const CCoord keep_from = graph_area.left - 2, keep_to = graph_area.right + 1;
    std::vector<CPoint> polygon;
    polygon.reserve(size_t(std::max<CCoord>(keep_to - keep_from, 0)) + 16);
    const auto add_curve = [&](CCoord from, CCoord to, double start, double end, double shape) {
        const CCoord n = to - from;
        if (n < 1) return;
        const dsp::ahdsr_curve_table table(float(2.0 * shape - 1.0), float(start), float(end), uint32_t(n));
        for (CCoord i = std::max<CCoord>(0, keep_from - from); i < n && from + i <= keep_to; ++i)
            polygon.emplace_back(from + i, g.y_of(table[size_t(i)]));
    };
    const int32_t peak_y = g.y_of(g.peak), sustain_y = g.y_of(g.sustain);
    polygon.emplace_back(g.x[0], g.base_y);
    add_curve(g.x[0], g.x[1], 0.0, g.peak, p[attack_curve]);
    polygon.emplace_back(g.x[1], peak_y);
    polygon.emplace_back(g.x[2], peak_y);
    add_curve(g.x[2], g.x[3], g.peak, g.sustain, p[decay_curve]);
    polygon.emplace_back(g.x[3], sustain_y);
    polygon.emplace_back(g.x[4], sustain_y);
    add_curve(g.x[4], g.x[5], g.sustain, 0.0, p[release_curve]);
    polygon.emplace_back(g.x[5], g.base_y);
    polygon.emplace_back(g.x[0], g.base_y);
    polygon_points = polygon.size();

    if (g.decibel && g.unity_y >= graph_area.top && g.unity_y < graph_area.bottom) {
        context->setFillColor(g.loud ? loud_unity_color : grid_color);
        context->fillRect(CRect(graph_area.left, g.unity_y, graph_area.right, g.unity_y + 1));
    }
    draw_fills(context, g, polygon);
    draw_outline(context, g, polygon);
    draw_level_labels(context, g, p);
    draw_time_labels(context, g, p);
    draw_boundaries(context, g);

    if (selection_x0 != -1) draw_selection(context, g, p);
}

// The zoom selection's frame, with gaps where it would cross a level label: the label stays
// readable while the user drags across it.
void vst_ahdsr_display::draw_selection(CDrawContext* context, const geometry& g, const partner_values& p) {
    const CCoord from = graph_area.left + std::min(selection_x0, selection_x1);
    const CCoord to = graph_area.left + std::max(selection_x0, selection_x1);
    std::vector<CRect> labels;
    for (const level_label& l : level_labels(context, g, p)) labels.push_back(l.box);
    const CRect edges[] = {CRect(from, graph_area.top, from + 1, graph_area.bottom),
                           CRect(to, graph_area.top, to + 1, graph_area.bottom),
                           CRect(from, graph_area.top, to + 1, graph_area.top + 1),
                           CRect(from, graph_area.bottom - 1, to + 1, graph_area.bottom)};
    context->setFillColor(selection_color);
    for (const CRect& edge : edges) {
        // The pieces of the edge that no label covers.
        std::vector<CRect> pieces{edge};
        for (const CRect& box : labels) {
            std::vector<CRect> left;
            for (const CRect& piece : pieces) {
                if (intersection(piece, box).isEmpty()) {
                    left.push_back(piece);
                    continue;
                }
                const bool vertical = piece.width() == 1;
                const CRect before = vertical ? CRect(piece.left, piece.top, piece.right, box.top)
                                              : CRect(piece.left, piece.top, box.left, piece.bottom);
                const CRect after = vertical ? CRect(piece.left, box.bottom, piece.right, piece.bottom)
                                             : CRect(box.right, piece.top, piece.right, piece.bottom);
                if (before.width() > 0 && before.height() > 0) left.push_back(before);
                if (after.width() > 0 && after.height() > 0) left.push_back(after);
            }
            pieces.swap(left);
        }
        for (const CRect& piece : pieces) context->fillRect(piece);
    }
}

void vst_ahdsr_display::draw_fills(CDrawContext* context, const geometry& g,
                                   const std::vector<CPoint>& polygon) {
    const CRect& area = graph_area;
    const CRect moving[3] = {CRect(g.x[0], area.top, g.x[1], area.bottom),
                             CRect(g.x[2], area.top, g.x[3], area.bottom),
                             CRect(g.x[4], area.top, g.x[5], area.bottom)};
    const auto fill = [&](const CRect& band, const CColor& plateau, const CColor& ramps) {
        const clip_scope clip(context, band);
        context->setFillColor(plateau);
        context->drawPolygon(polygon.data(), polygon.size(), platform::gui::kDrawFilled);
        context->setFillColor(ramps);
        for (const CRect& range : moving) {
            if (range.width() < 1) continue;
            const clip_scope cut(context, intersection(range, area));
            context->drawPolygon(polygon.data(), polygon.size(), platform::gui::kDrawFilled);
        }
    };
    // Below the unity line; in percent mode there is no line to keep to.
    const CRect below = g.decibel
                            ? intersection(CRect(area.left, g.unity_y + 1, area.right, g.base_y + 1), area)
                            : CRect(0, 0, getWidth(), getHeight());
    fill(below, fill_color, moving_color);
    const CRect above = intersection(CRect(area.left, -scroll_y, area.right, g.unity_y + 1), area);
    if (g.decibel)
        fill(above, loud_plateau_color, loud_moving_color);
    else
        fill(above, fill_color, moving_color);
}

void vst_ahdsr_display::draw_outline(CDrawContext* context, const geometry& g,
                                     const std::vector<CPoint>& polygon) {
    const CRect& area = graph_area;
    {
        const clip_scope clip(context,
                              intersection(CRect(area.left, g.unity_y, area.right, g.base_y + 1), area));
        context->setFrameColor(line_color);
        context->drawLines(polygon.data(), polygon.size());
    }
    const CRect above =
        intersection(CRect(area.left, -scroll_y, area.right, g.unity_y + (g.loud ? 1 : 0)), area);
    const clip_scope clip(context, above);
    context->setFrameColor(g.decibel ? loud_outline_color : line_color);
    context->drawLines(polygon.data(), polygon.size());
}

std::vector<vst_ahdsr_display::level_label>
vst_ahdsr_display::level_labels(CDrawContext* context, const geometry& g, const partner_values& p) const {
    context->setFont(label_font, label_font_size);
    std::vector<level_label> labels;
    const auto add = [&](double level, double display, CCoord from, CCoord to) {
        char text[256];
        if (g.decibel)
            convert_decibel(text, "", level, 132.0, -120.0);
        else
            convert_percent(text, "", level, 100.0, 0.0);
        // Never above the unity line.
        const int32_t y = std::max(g.base_y - truncated(display * g.content_height), g.unity_y);
        const CCoord top = g.base_y - y < 15 ? y - 14 : y;
        const CRect place(from, top, to, top + 14);
        const CCoord width = context->getStringWidth(text);
        const CCoord left = from + (to - from - width) / 2;
        labels.push_back({text, place, CRect(left - 2, top, left + width + 2, top + 14)});
    };
    add(p[peak_level], g.peak, g.x[1], g.x[2]);
    add(p[sustain_level], g.sustain, g.x[3], g.x[4]);
    return labels;
}

void vst_ahdsr_display::draw_level_labels(CDrawContext* context, const geometry& g, const partner_values& p) {
    const clip_scope clip(context, graph_area);
    context->setFontColor(level_label_color);
    for (const level_label& l : level_labels(context, g, p))
        context->drawString(l.text, l.place, false, platform::gui::kCenterText);
}

void vst_ahdsr_display::draw_time_labels(CDrawContext* context, const geometry& g, const partner_values& p) {
    context->setFont(label_font, label_font_size);
    context->setFontColor(time_label_color);
    for (const placed_label& label : place_time_labels(context, g, p)) {
        const CCoord width = context->getStringWidth(label.text);
        context->drawString(label.text,
                            CRect(label.left, label_row.top, label.left + width, label_row.bottom), false,
                            platform::gui::kCenterText);
    }
}

std::vector<vst_ahdsr_display::placed_label>
vst_ahdsr_display::place_time_labels(CDrawContext* context, const geometry& g,
                                     const partner_values& p) const {
    context->setFont(label_font, label_font_size);
    const double sums[5] = {
        p[attack_time], p[attack_time] + p[hold_time], p[attack_time] + p[hold_time] + p[decay_time],
        p[attack_time] + p[hold_time] + p[decay_time] + p[sustain_time],
        p[attack_time] + p[hold_time] + p[decay_time] + p[sustain_time] + p[release_time]};
    std::string texts[6];
    texts[0] = format_time(0.0);
    for (int i = 0; i < 5; ++i)
        texts[i + 1] = format_time(sums[i] * full_time_ms);
    if (p[sustain_time] == 0.0) {
        texts[4] = "inf";
        texts[5] = sums[4] == 0.0 ? "inf" : "inf +" + format_time(p[release_time] * full_time_ms);
    }
    // Right to left, so that of two overlapping labels the right one stays.
    std::vector<placed_label> placed;
    CCoord last = getWidth() + 100;
    for (int i = 5; i >= 0; --i)
        if (place_time_label(context, g.x[i], texts[i], last)) placed.push_back({last, texts[i]});
    return placed;
}

bool vst_ahdsr_display::place_time_label(CDrawContext* context, CCoord x, std::string_view text,
                                         CCoord& last) const {
    if (x < graph_area.left || x > graph_area.right) return false;
    // The number is centred on the boundary; its unit hangs to the right.
    std::string_view number = text;
    for (const std::string_view unit : {std::string_view(" ms"), std::string_view(" s")})
        if (text.size() > unit.size() && text.substr(text.size() - unit.size()) == unit) {
            number = text.substr(0, text.size() - unit.size());
            break;
        }
    const CCoord full = context->getStringWidth(text);
    CCoord left = std::max(x - context->getStringWidth(number) / 2, label_row.left);
    if (left + full + 4 >= last) return false;
    if (left + full > label_row.right) left = label_row.right - full;
    if (left < label_row.left) return false;
    last = left;
    return true;
}

void vst_ahdsr_display::draw_boundaries(CDrawContext* context, const geometry& g) {
    const clip_scope clip(context, graph_area);
    for (int i = 1; i <= 4; ++i) {
        for (CCoord y = graph_area.top; y < graph_area.bottom - 1; y += 2)
            context->drawPoint(CPoint(g.x[i], y), grid_color);
        context->drawPoint(CPoint(g.x[i], graph_area.bottom - 1), grid_color);
    }
}

// ---- mouse ----------------------------------------------------------------------------------

int32_t vst_ahdsr_display::selection_at(const CPoint& where) const {
    const int32_t aw = int32_t(graph_area.width());
    return clamped(int32_t(where.x - size_.left - graph_area.left), 0, aw - 1);
}

CMouseEventResult vst_ahdsr_display::onMouseDown(CPoint& where, const int32_t& buttons) {
    using namespace platform::gui;
    if (!enabled) return disabled_click();
    if (command_click_reset(buttons)) {
        // Home: the view centre moves with the scroll, or the next draw would scroll back.
        scroll_x = scroll_y = 0;
        if (partners.size() == partner_count) {
            const int32_t width = content_width(1.0 + 7.0 * partner_value(horizontal_zoom));
            if (width > 0) centre_ratio = float(double(graph_area.width() / 2) / double(width));
        }
        setDirty(true);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if ((buttons & (kLButton | kRButton)) == 0 || partners.size() != partner_count)
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;

    begin_drag();
    press_point = last_point = where;
    origin_x = scroll_x;
    origin_y = scroll_y;
    press_zoom_x = 1.0f + 7.0f * float(partner_value(horizontal_zoom));
    press_zoom_y = 1.0f + 2.0f * float(partner_value(vertical_zoom));
    const int32_t aw = int32_t(graph_area.width()), ah = int32_t(graph_area.height());
    press_content_width = content_width(press_zoom_x);
    largest_scroll_x = std::max(press_content_width - aw, 0);
    largest_scroll_y = std::max(truncated(double(ah) * press_zoom_y) - ah, 0);
    origin_x = clamped(origin_x, 0, largest_scroll_x);
    origin_y = clamped(origin_y, 0, largest_scroll_y);
    if ((buttons & (kRButton | kShift)) != 0) {
        panning = true;
    } else if (aw > 0) {
        // An area without width has nothing to select.
        zoom_selecting = true;
        selection_x0 = selection_x1 = selection_at(where);
        setDirty(true);
    }
    onMouseMoved(where, buttons);
    return kMouseEventHandled;
}

CMouseEventResult vst_ahdsr_display::onMouseMoved(CPoint& where, const int32_t&) {
    if (panning && where != last_point) {
        scroll_x = clamped(origin_x + int32_t(press_point.x - where.x), 0, largest_scroll_x);
        scroll_y = clamped(origin_y + int32_t(press_point.y - where.y), 0, largest_scroll_y);
        if (press_content_width > 0)
            centre_ratio = float(double(graph_area.width() / 2 + scroll_x) / double(press_content_width));
        setDirty(true);
    } else if (zoom_selecting && where != last_point) {
        selection_x1 = selection_at(where);
        last_point = where;
        setDirty(true);
    }
    return platform::gui::kMouseEventHandled;
}

CMouseEventResult vst_ahdsr_display::onMouseUp(CPoint&, const int32_t& buttons) {
    using namespace platform::gui;
    if (panning && (buttons & (kLButton | kRButton | kShift)) != 0) {
        end_drag();
        panning = false;
    }
    if (zoom_selecting && (buttons & kLButton) != 0) {
        zoom_selecting = false;
        const int32_t n = std::abs(selection_x1 - selection_x0) + 1;
        const int32_t aw = int32_t(graph_area.width());
        if (n > minimum_selection && aw > 0 && partners.size() == partner_count) {
            const double old_zoom = press_zoom_x;
            const double e = std::clamp((double(aw) / n * old_zoom - 1.0) / 7.0, 0.0, 1.0);
            const double new_zoom = 1.0 + 7.0 * e;
            scroll_x =
                truncated(double(std::min(selection_x0, selection_x1) + origin_x) * new_zoom / old_zoom);
            press_content_width = content_width(new_zoom);
            largest_scroll_x = std::max(press_content_width - aw, 0);
            scroll_x = clamped(scroll_x, 0, largest_scroll_x);
            if (press_content_width > 0)
                centre_ratio = float(double(aw / 2 + scroll_x) / double(press_content_width));
            CControl* zoom = partners[horizontal_zoom];
            zoom->setValue(float(e));
            if (listener_) listener_->valueChanged(nullptr, zoom);
        }
        setDirty(true);
        selection_x0 = selection_x1 = -1;
        end_drag();
    }
    // A press that started neither mode (an area without width) still ends its edit.
    if (!panning && !zoom_selecting) end_drag();
    return kMouseEventHandled;
}

} // namespace VST::Controls
