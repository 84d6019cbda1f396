#include "controls/multi_vu_meter.h"

#include <algorithm>
#include <cmath>

#include "controls/clip_scope.h"
#include "controls/control_bounds.h"
#include "controls/vu_meter.h"
#include "gui/bitmap.h"
#include "gui/ticks.h"

namespace VST::Controls {

using platform::gui::current_ticks;
using platform::gui::ticks_between;

multi_vu_meter::multi_vu_meter(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* meter,
                               const CPoint& offset, float first_extra, float second_extra,
                               const CPoint& separator_at, int32_t lit, int32_t segments, uint32_t style_word,
                               int32_t separator)
    : CVSTControl(size, listener, tag, meter),
      segment_size(bounds::size(segments)),
      lit_offset(bounds::pixels(lit)),
      extra{first_extra, second_extra},
      separator_width(bounds::pixels(separator)),
      separator_origin(bounds::offset(separator_at)) {
    set_meter_base(*this, offset, style_word, 1.0f, 0.0f);
}

multi_vu_meter::~multi_vu_meter() = default;

int32_t multi_vu_meter::shown_channels() const { return std::clamp(channel_count, 0, max_channels); }

template <class Bar, class Separator>
void multi_vu_meter::lay_out(Bar&& bar, Separator&& separator) const {
    const int32_t n = shown_channels();
    const bool stacked = style & meter_style::horizontal;
    const double e = double((stacked ? size_.height() : size_.width()) + 1);
    for (int32_t i = 0; i < n; ++i) {
        const CCoord h = CCoord(std::trunc(double(i) * e / n + 0.5));
        const CCoord l = CCoord(std::trunc(double(i + 1) * e / n + 0.5));
        const CRect r = stacked ? CRect(size_.left, size_.top + h, size_.right, size_.top + l - separator_width)
                                : CRect(size_.left + h, size_.top, size_.left + l - separator_width, size_.bottom);
        bar(i, r, get_channel_origin(i, h));
        if (separator_width != 0 && i != n - 1) {
            const CRect strip = stacked ? CRect(size_.left, size_.top + l - separator_width, size_.right, size_.top + l)
                                        : CRect(size_.left + l - separator_width, size_.top, size_.left + l, size_.bottom);
            separator(i, strip);
        }
    }
}

void multi_vu_meter::draw(CDrawContext* context) {
    const int32_t n = shown_channels();
    if (getBackground() && n > 0 && !(style & meter_style::no_bitmap)) {
        // The bands are laid out over one pixel more than the control holds: keep that pixel out.
        clip_scope clip(context, size_);
        lay_out([&](int32_t i, const CRect& bar, const CPoint& origin) { draw_channel(context, bar, origin, values[size_t(i)]); },
                [&](int32_t i, const CRect& strip) { draw_separator(context, strip, i); });
    }
    std::copy_n(values.begin(), n, drawn_values.begin());
    drawn_count = n;
    setDirty(false);
}

std::size_t multi_vu_meter::take_parts(part* into, std::size_t room) {
    const int32_t n = shown_channels();
    std::size_t count = 0;
    // As draw() keeps its drawing inside the control.
    const auto put = [&](const CRect& dest, const CPoint& source) {
        const CRect d = intersection(dest, size_);
        if (d.isEmpty() || count == room) return;
        into[count++] = {d, CPoint(source.x + d.left - dest.left, source.y + d.top - dest.top)};
    };
    if (getBackground() && n > 0 && !(style & meter_style::no_bitmap)) {
        lay_out(
            [&](int32_t i, const CRect& bar, const CPoint& origin) {
                if (segment_size <= 0) return;
                const meter_parts p = layout_meter(bar, origin, lit_offset, style, lit_pixels(bar, values[size_t(i)]));
                put(p.unlit, p.unlit_source);
                put(p.lit, p.lit_source);
            },
            [&](int32_t i, const CRect& strip) { put(strip, get_separator_origin(i)); });
    }
    std::copy_n(values.begin(), n, drawn_values.begin());
    drawn_count = n;
    setDirty(false);
    return count;
}

bool multi_vu_meter::isDirty() const {
    const int32_t n = shown_channels();
    if (drawn_count != n) return true;
    for (int32_t i = 0; i < n; ++i)
        if (values[size_t(i)] != drawn_values[size_t(i)]) return true;
    return CVSTControl::isDirty();
}

CPoint multi_vu_meter::get_channel_origin(int32_t, CCoord start) const {
    const CPoint o = bitmap_offsets[0];
    return (style & meter_style::horizontal) ? CPoint(o.x, o.y + start) : CPoint(o.x + start, o.y);
}

CPoint multi_vu_meter::get_separator_origin(int32_t) const { return separator_origin; }

void multi_vu_meter::draw_separator(CDrawContext* context, const CRect& strip, int32_t channel) {
    draw_part(context, strip, get_separator_origin(channel));
}

CCoord multi_vu_meter::lit_pixels(const CRect& rect, float value) const {
    float v = (style & meter_style::complement) ? 1.0f - value : value;
    return meter_lit_length(rect, style, segment_size, double(clamp_level(v)));
}

void multi_vu_meter::draw_part(CDrawContext* context, const CRect& dest, const CPoint& source) {
    CBitmap* meter = getBackground();
    if (!meter || dest.isEmpty()) return;
    if (getTransparency())
        meter->drawTransparent(context, dest, source);
    else
        meter->draw(context, dest, source);
}

void multi_vu_meter::draw_channel(CDrawContext* context, const CRect& rect, const CPoint& source, float value) {
    if (!getBackground() || (style & meter_style::no_bitmap) || segment_size <= 0) return;
    draw_meter_parts(context, getBackground(), layout_meter(rect, source, lit_offset, style, lit_pixels(rect, value)),
                     getTransparency());
}

void multi_vu_meter::draw_channel_change(CDrawContext* context, const CRect& rect, const CPoint& source,
                                         float value, float drawn_value) {
    if (!getBackground() || (style & meter_style::no_bitmap) || segment_size <= 0) return;
    const CCoord now = lit_pixels(rect, value), before = lit_pixels(rect, drawn_value);
    if (now == before) return;
    const CCoord low = std::min(now, before), high = std::max(now, before);
    // The strip lies between the two lit lengths, measured from the edge the bar fills from.
    CRect strip = rect;
    CCoord along = 0;
    if (style & meter_style::horizontal) {
        const bool right = style & meter_style::from_right;
        strip.left = right ? rect.right - high : rect.left + low;
        strip.right = right ? rect.right - low : rect.left + high;
        along = strip.left - rect.left;
    } else {
        const bool top = style & meter_style::from_top;
        strip.top = top ? rect.top + low : rect.bottom - high;
        strip.bottom = top ? rect.top + high : rect.bottom - low;
        along = strip.top - rect.top;
    }
    CPoint from = (style & meter_style::horizontal) ? CPoint(source.x + along, source.y)
                                                     : CPoint(source.x, source.y + along);
    if (before < now) from.y += lit_offset;
    draw_part(context, strip, from);
}

void multi_vu_meter::set_channel_value(int32_t channel, float value) {
    if (channel < 0 || channel >= max_channels) return;
    values[size_t(channel)] = std::isnan(value) ? 0.0f : value;
}

// ---- multi_vu_meter_ex -----------------------------------------------------------------------

multi_vu_meter_ex::multi_vu_meter_ex(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* meter,
                                     const CPoint& offset, float first_extra, float second_extra,
                                     const CPoint& separator_at, int32_t lit, int32_t segments, uint32_t style_word,
                                     int32_t separator)
    : multi_vu_meter(size, listener, tag, meter, offset, first_extra, second_extra, separator_at, lit, segments,
                     style_word, separator),
      last_update_ms(current_ticks()) {
    last_set_ms.fill(last_update_ms);
}

multi_vu_meter_ex::~multi_vu_meter_ex() = default;

void multi_vu_meter_ex::update(CDrawContext*) {
    const int32_t now = current_ticks();
    const double fall = double(ticks_between(last_update_ms, now)) * 0.002;
    for (int32_t i = 0; i < shown_channels(); ++i) {
        float& v = values[size_t(i)];
        if (v == 0.0f || ticks_between(last_set_ms[size_t(i)], now) <= 25) continue;
        v = float(std::max(0.0, double(v) - fall));
    }
    last_update_ms = now;
}

void multi_vu_meter_ex::set_channel_value(int32_t channel, float value) {
    if (channel < 0 || channel >= max_channels || !(value > values[size_t(channel)])) return;
    values[size_t(channel)] = value;
    last_set_ms[size_t(channel)] = current_ticks();
}

} // namespace VST::Controls
