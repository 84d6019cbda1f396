#include "controls/curve_display.h"

#include <algorithm>
#include <cmath>

#include "controls/bitmap_parts.h"
#include "controls/control_bounds.h"
#include "modulation/ahdsr_segment.h"

namespace VST::Controls {

using platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;

curve_display::curve_display(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                             CBitmap* alternate_background, const CPoint& background_offset)
    : CVSTControl(size, listener, tag, background,
                  {.bitmaps = {alternate_background}, .bitmap_offsets = {bounds::offset(background_offset)}}) {}

curve_display::curve_display(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                             const CPoint& background_offset, float start, float end, uint32_t base_setting,
                             const CColor& fill, const CColor& line)
    : CVSTControl(size, listener, tag, background,
                  {.bitmap_offsets = {bounds::offset(background_offset)}, .alpha = 255, .style = base_setting}),
      fill_color(fill), line_color(line), start_level(start), end_level(end) {}

float curve_display::bend() const {
    const float v = getValue();
    if (std::isnan(v)) return 0.0f;
    return std::clamp(2.0f * v - 1.0f, -1.0f, 1.0f);
}

std::vector<CPoint> curve_display::outline(CCoord width, CCoord height) const {
    std::vector<CPoint> points;
    if (width < 2 || height < 1) return points;
    const CCoord w = width - 1;
    const CCoord h = height;
    const dsp::ahdsr_curve_table curve(bend(), start_level, end_level, uint32_t(w));
    points.reserve(size_t(w) + 3);
    const auto row = [&](double level) { return h - 1 - whole_part(level * double(h - 1) + 0.5); };
    for (CCoord i = 0; i < w; ++i)
        points.emplace_back(i, row(double(curve[size_t(i)])));
    points.emplace_back(w, row(double(end_level)));
    points.emplace_back(w, h);
    points.emplace_back(0, h);
    return points;
}

void curve_display::set_levels(float start, float end) {
    // A comparison with NaN is false on either side, so a NaN changes nothing.
    const auto differs = [](float a, float b) { return a < b || a > b; };
    if (differs(start, start_level)) {
        start_level = start;
        setDirty(true);
    }
    if (differs(end, end_level)) {
        end_level = end;
        setDirty(true);
    }
}

void curve_display::draw(CDrawContext* context) {
    // Opaque black under the bitmap: without one that is the background, and where a small one
    // leaves the kept offscreen uncovered no old curve shows through.
    if (platform::gui::COffscreenContext* o =
            offscreen.fresh(size_.width(), size_.height(), background_bitmap(), bitmap_offsets[0])) {
        const std::vector<CPoint> points = outline(size_.width(), size_.height());
        if (!points.empty()) {
            o->setFillColor(fill_color);
            o->setFrameColor(line_color);
            o->drawPolygon(points.data(), points.size(), platform::gui::kDrawFilledAndStroked);
        }
        o->copyFrom(context, size_);
    }
    setDirty(false);
}

void curve_display::setViewSize(const CRect& rect, bool invalidate) {
    offscreen.drop();
    CVSTControl::setViewSize(rect, invalidate);
}

CMouseEventResult curve_display::onMouseDown(CPoint&, const int32_t&) {
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

} // namespace VST::Controls
