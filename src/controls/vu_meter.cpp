#include "controls/vu_meter.h"

#include <algorithm>
#include <cmath>

#include "controls/control_bounds.h"
#include "gui/bitmap.h"
#include "gui/ticks.h"

namespace VST::Controls {

using platform::gui::current_ticks;
using platform::gui::ticks_between;

float clamp_level(float level) {
    if (std::isnan(level)) return 0.0f;
    return std::clamp(level, 0.0f, 1.0f);
}

void set_meter_base(CVSTControl& meter, const CPoint& offset, uint32_t style, float range, float minimum) {
    meter.bitmap_offsets[0] = bounds::offset(offset);
    meter.style = style;
    meter.setMin(minimum);
    meter.setMax(minimum + range);
}

float drift_level(float level, int32_t elapsed_ms, uint32_t style) {
    const double step = double(elapsed_ms) * 0.0005;
    return clamp_level(float(double(level) + ((style & meter_style::drift_up) ? step : -step)));
}

CCoord meter_lit_length(const CRect& bar, uint32_t style, int32_t segment_size, double level) {
    if (segment_size <= 0) return 0;
    const CCoord length = std::max<CCoord>(0, (style & meter_style::horizontal) ? bar.width() : bar.height());
    const CCoord segments = length / segment_size;
    if (std::isnan(level) || level <= 0.0) return 0;
    const double lit = std::trunc(double(segments) * std::min(level, 1.0));
    return segment_size * CCoord(lit);
}

meter_parts layout_meter(const CRect& bar, const CPoint& unlit_source, int32_t lit_offset, uint32_t style,
                         CCoord n) {
    meter_parts p{bar, CPoint(unlit_source.x, unlit_source.y + lit_offset), bar, unlit_source, n};
    if (style & meter_style::horizontal) {
        if (style & meter_style::from_right) {
            p.lit.left = bar.right - n;
            p.lit_source.x += bar.right - n - bar.left;
            p.unlit.right = bar.right - n;
        } else {
            p.lit.right = bar.left + n;
            p.unlit.left = bar.left + n;
            p.unlit_source.x += n;
        }
    } else if (style & meter_style::from_top) {
        p.lit.bottom = bar.top + n;
        p.unlit.top = bar.top + n;
        p.unlit_source.y += n;
    } else {
        p.lit.top = bar.bottom - n;
        p.lit_source.y += bar.bottom - n - bar.top;
        p.unlit.bottom = bar.bottom - n;
    }
    return p;
}

void draw_meter_parts(CDrawContext* context, CBitmap* bitmap, const meter_parts& parts, bool transparent) {
    for (const auto& [dest, source] : {std::pair{parts.unlit, parts.unlit_source}, std::pair{parts.lit, parts.lit_source}}) {
        if (dest.isEmpty()) continue;
        if (transparent)
            bitmap->drawTransparent(context, dest, source);
        else
            bitmap->draw(context, dest, source);
    }
}

// ---- vu_meter --------------------------------------------------------------------------------

vu_meter::vu_meter(const CRect& size, int32_t tag, CBitmap* meter, const CPoint& offset, int32_t lit,
                   float range, float minimum, int32_t segments, uint32_t style_word, CControlListener* listener)
    : CVSTControl(size, listener, tag, meter),
      segment_size(bounds::size(segments)),
      lit_offset(bounds::pixels(lit)),
      last_update_ms(current_ticks()),
      last_set_ms(last_update_ms) {
    set_meter_base(*this, offset, style_word, range, minimum);
}

vu_meter::~vu_meter() = default;

void vu_meter::setValue(float value) {
    const double t = effective_taper();
    posted_value_.store(t == 1.0 ? value : float(std::pow(double(value), t)), std::memory_order_relaxed);
    posts_.fetch_add(1, std::memory_order_release);
}

float vu_meter::getValue() const {
    if (posts_.load(std::memory_order_acquire) == posts_taken_) return CVSTControl::getValue();
    const float v = posted_value_.load(std::memory_order_relaxed);
    const double t = effective_taper();
    return t == 1.0 ? v : float(std::pow(double(v), 1.0 / t));
}

bool vu_meter::isDirty() const {
    return posts_.load(std::memory_order_acquire) != posts_taken_ || CVSTControl::isDirty();
}

void vu_meter::take_posted_value() {
    const uint32_t posts = posts_.load(std::memory_order_acquire);
    if (posts == posts_taken_) return;
    posts_taken_ = posts;
    value_ = posted_value_.load(std::memory_order_relaxed);
    last_set_ms = last_update_ms;
}

void vu_meter::draw(CDrawContext* context) {
    CBitmap* meter = getBackground();
    if (!meter) {
        take_posted_value();
        return;
    }
    meter_parts parts;
    if (take_parts(parts)) draw_meter_parts(context, meter, parts, getTransparency());
    setDirty(false);
}

bool vu_meter::take_parts(meter_parts& parts) {
    take_posted_value();
    bounceValue();
    if (std::isnan(value_)) value_ = getMin();
    // Without a segment size there are no segments to draw.
    if ((style & meter_style::no_bitmap) || segment_size <= 0) return false;
    const double v = (style & meter_style::complement) ? double(getMax()) - double(value_) : double(value_);
    const CCoord n = meter_lit_length(size_, style, segment_size, v);
    parts = layout_meter(size_, bitmap_offsets[0], lit_offset, style, n);
    return true;
}

void vu_meter::update(CDrawContext*) {
    take_posted_value();
    if (value_ == 0.0f) return;
    const int32_t now = current_ticks();
    if (ticks_between(last_set_ms, now) > meter_drift_delay_ms)
        value_ = drift_level(value_, ticks_between(last_update_ms, now), style);
    last_update_ms = now;
}

// ---- vu_meter_edit ---------------------------------------------------------------------------

vu_meter_edit::~vu_meter_edit() = default;

CMouseEventResult vu_meter_edit::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (!enabled) {
        disabled_click();
        return platform::gui::kMouseEventHandled;
    }
    if (!getMouseEnabled()) return platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    take_posted_value();
    if (command_click_reset(buttons)) return platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (!(buttons & platform::gui::kLButton)) return platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    last_mouse = CPoint(-1, -1);
    begin_drag();
    return onMouseMoved(where, buttons);
}

CMouseEventResult vu_meter_edit::onMouseMoved(CPoint& where, const int32_t& buttons) {
    if (!(buttons & platform::gui::kLButton)) return platform::gui::kMouseEventHandled;
    const bool horizontal = style & meter_style::horizontal;
    // A bar without length has no position to take.
    const CCoord length = horizontal ? size_.width() : size_.height();
    if ((horizontal ? where.x == last_mouse.x : where.y == last_mouse.y) || length <= 0)
        return platform::gui::kMouseEventHandled;
    // A value the owner posted meanwhile (re-reading its module in the last report, say) is
    // taken over first, so that it does not stand in front of the mouse's position.
    take_posted_value();
    value_ = horizontal ? float(double(where.x - size_.left) / double(length))
                        : float(double(size_.bottom - where.y) / double(length));
    last_mouse = where;
    bounceValue();
    report_if_dirty();
    return platform::gui::kMouseEventHandled;
}

CMouseEventResult vu_meter_edit::onMouseUp(CPoint&, const int32_t&) {
    end_drag();
    return platform::gui::kMouseEventHandled;
}

void vu_meter_edit::update(CDrawContext*) { take_posted_value(); }

int32_t vu_meter_edit::onArrowKey(VstKeyCode&) { return -1; }

} // namespace VST::Controls

namespace VST::quendel {

using namespace platform::gui;
namespace meter_style = VST::Controls::meter_style;

vu_meter::~vu_meter() = default;

void vu_meter::draw(CDrawContext* context) {
    if (meter_on || plain_meter) {
        VST::Controls::vu_meter::draw(context);
        return;
    }
    take_posted_value();
    CBitmap* meter = getBackground();
    if (!get_bitmap(1) || !meter) return;
    if (getTransparency())
        meter->drawTransparent(context, size_, CPoint(0, 0));
    else
        meter->draw(context, size_, CPoint(0, 0));
    setDirty(false);
}

CMouseEventResult vu_meter::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (plain_meter) return VST::Controls::vu_meter::onMouseDown(where, buttons);
    if (!getMouseEnabled()) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    take_posted_value();
    if (command_click_reset(buttons)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if ((buttons & kLButton) && (buttons & kShift)) {
        begin_drag();
        meter_on = !meter_on;
        end_drag();
        // The other look shows at the next update pass.
        setDirty(true);
    }
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult vu_meter::onMouseUp(CPoint& where, const int32_t& buttons) {
    if (plain_meter) return VST::Controls::vu_meter::onMouseUp(where, buttons);
    return kMouseEventHandled;
}

CMouseEventResult vu_meter::onMouseMoved(CPoint& where, const int32_t& buttons) {
    if (plain_meter) return VST::Controls::vu_meter::onMouseMoved(where, buttons);
    return kMouseEventHandled;
}

} // namespace VST::quendel
