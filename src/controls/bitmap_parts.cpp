#include "controls/bitmap_parts.h"

#include <algorithm>
#include <cmath>

namespace VST::Controls {

int64_t whole_part(double x) {
    constexpr double limit = 1099511627776.0; // 2^40
    if (std::isnan(x)) return 0;
    return int64_t(std::trunc(std::clamp(x, -limit, limit)));
}

int64_t nearest_whole(double x) {
    return whole_part(std::floor(x + 0.5));
}

int32_t saturate_int32(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

void draw_bitmap_part(platform::gui::CDrawContext* context, platform::gui::CBitmap* bitmap,
                      const platform::gui::CRect& dest, const platform::gui::CPoint& source,
                      const platform::gui::CRect& bounds, bitmap_mode mode) {
    if (!bitmap) return;
    platform::gui::CRect part = dest;
    part.bound(bounds);
    if (part.isEmpty()) return;
    // The source moves with the part's corner when bounds cut dest's top or left.
    const platform::gui::CPoint from(source.x + (part.left - dest.left), source.y + (part.top - dest.top));
    if (mode == bitmap_mode::transparent)
        bitmap->drawTransparent(context, part, from);
    else
        bitmap->draw(context, part, from);
}

} // namespace VST::Controls
