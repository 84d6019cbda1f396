#include "controls/picture_controls.h"

#include <algorithm>

#include "controls/bitmap_parts.h"
#include "controls/control_bounds.h"

namespace VST::Controls {

int32_t nearest_frame(double value, int32_t frame_count, bool inverted) {
    if (frame_count <= 1) return 0;
    const double v = inverted ? 1.0 - value : value;
    return int32_t(std::clamp<int64_t>(whole_part(double(frame_count - 1) * v + 0.5), 0, frame_count - 1));
}

void draw_strip_frame(CDrawContext* context, CBitmap* strip, const CRect& rect, const CPoint& first,
                      int32_t frame_height, int32_t index, bool transparent) {
    if (!strip) return;
    draw_bitmap_part(context, strip, rect, strip_frame(first, frame_height, index), rect,
                     transparent ? bitmap_mode::transparent : bitmap_mode::plain);
}

CVSTPictureControl::CVSTPictureControl(const CRect& size, int32_t tag, CBitmap* strip, int32_t count,
                                       int32_t height)
    : CVSTControl(size, nullptr, tag, strip), frame_count(bounds::count(count)), frame_height(bounds::size(height)) {}

int32_t CVSTPictureControl::frame_index() const {
    return nearest_frame(double(getValue()), frame_count, (style & invert_value) != 0);
}

void CVSTPictureControl::draw(CDrawContext* context) {
    draw_strip_frame(context, background_bitmap(), size_, bitmap_offsets[0], frame_height, frame_index(),
                     getTransparency());
    setDirty(false);
}

void CVSTImageControl::draw(CDrawContext* context) {
    draw_background_bitmap(context);
    setDirty(false);
}

} // namespace VST::Controls
