#pragma once
// Pictures: CVSTPictureControl shows the frame of a bitmap strip that its value picks (style
// bit 16 inverts the value); CVSTImageControl shows a bitmap and is never hit, so that clicks
// reach the view below it.
#include <cstdint>

#include "controls/vst_control.h"

namespace VST::Controls {

// The frame of a strip of frame_count frames that a value picks: the nearest of 0 ..
// frame_count - 1 to (frame_count - 1) x value (1 - value when inverted); 0 with one frame or
// fewer, and for a NaN value.
int32_t nearest_frame(double value, int32_t frame_count, bool inverted);

// Frame `index` of the strip (frames frame_height apart from first) into the rectangle,
// transparently or plainly; nothing without a strip.
void draw_strip_frame(CDrawContext* context, CBitmap* strip, const CRect& rect, const CPoint& first,
                      int32_t frame_height, int32_t index, bool transparent);

class CVSTPictureControl : public CVSTControl {
public:
    static constexpr uint32_t invert_value = 0x10000; // style bit 16

    // No listener; every other field at its default.
    CVSTPictureControl(const CRect& size, int32_t tag, CBitmap* strip, int32_t frame_count, int32_t frame_height);

    void draw(CDrawContext* context) override;
    // The strip's frame for the value: 0 with one frame or fewer.
    int32_t frame_index() const;

    int32_t frame_count;
    int32_t frame_height;
};

class CVSTImageControl : public CVSTControl {
public:
    using CVSTControl::CVSTControl;

    void draw(CDrawContext* context) override;
    bool hitTest(const CPoint&, int32_t = -1) override { return false; }
    // Its update is the view's: nothing to poll.
    bool pollsOnlyWhatItShows() const override { return of_exact_class(this); }
};

} // namespace VST::Controls
