#include "controls/difference_meter.h"

#include <algorithm>
#include <cmath>

#include "controls/control_bounds.h"
#include "controls/vu_meter.h"
#include "gui/bitmap.h"
#include "gui/ticks.h"

namespace VST::Controls {

using platform::gui::current_ticks;
using platform::gui::ticks_between;

difference_meter::difference_meter(const CRect& size, int32_t tag, CBitmap* meter, const CPoint& offset,
                                   int32_t lit, float range, float minimum, int32_t segments, uint32_t style_word,
                                   CControlListener* listener)
    : CVSTControl(size, listener, tag, meter),
      segment_size(bounds::size(segments)),
      lit_offset(bounds::pixels(lit)),
      last_update_ms(current_ticks()),
      last_set_ms(last_update_ms) {
    set_meter_base(*this, offset, style_word, range, minimum);
}

difference_meter::~difference_meter() = default;

void difference_meter::draw(CDrawContext* context) {
    CBitmap* meter = getBackground();
    if (!meter) return;
    for (const part& p : take_parts()) {
        if (p.dest.isEmpty()) continue;
        if (getTransparency())
            meter->drawTransparent(context, p.dest, p.source);
        else
            meter->draw(context, p.dest, p.source);
    }
    setDirty(false);
}

std::array<difference_meter::part, 3> difference_meter::take_parts() {
    first_level = clamp_level(first_level);
    second_level = clamp_level(second_level);
    if ((style & meter_style::no_bitmap) || segment_size <= 0) return {};
    const CPoint o = bitmap_offsets[0];
    const CCoord segments = std::max<CCoord>(0, size_.width() - 1) / segment_size;
    const auto shown = [&](float level) {
        const double v = (style & meter_style::complement) ? double(getMax()) - level : double(level);
        return std::clamp(v, 0.0, 1.0);
    };
    const double a = shown(first_level), b = shown(second_level);
    const CCoord na = segment_size * CCoord(std::trunc(double(segments) * a));
    const CCoord nb = segment_size * CCoord(std::trunc(double(segments) * b)) + 1;
    CCoord c1 = na, c2 = nb;
    CPoint difference_source(o.x, o.y + 2 * CCoord(lit_offset));
    // Compared as shown: with the complement the stored order is the reverse of the drawn one.
    if (b < a) {
        c1 = nb;
        c2 = na;
        difference_source.y += lit_offset;
    }
    const CCoord left = size_.left;
    return {{
        {CRect(left + c2, size_.top, size_.right, size_.bottom), CPoint(o.x + c2, o.y)},
        {CRect(left, size_.top, left + c1, size_.bottom), CPoint(o.x, o.y + lit_offset)},
        {CRect(left + c1, size_.top, left + c2, size_.bottom), CPoint(difference_source.x + c1, difference_source.y)},
    }};
}

CMouseEventResult difference_meter::onMouseDown(CPoint&, const int32_t&) { return platform::gui::kMouseEventHandled; }

void difference_meter::update(CDrawContext*) {
    if ((style & meter_style::no_drift) || (first_level == 0.0f && second_level == 0.0f)) return;
    const int32_t now = current_ticks();
    if (ticks_between(last_set_ms, now) > meter_drift_delay_ms) {
        const int32_t elapsed = ticks_between(last_update_ms, now);
        first_level = drift_level(first_level, elapsed, style);
        second_level = drift_level(second_level, elapsed, style);
        setDirty(true);
    }
    last_update_ms = now;
}

} // namespace VST::Controls
