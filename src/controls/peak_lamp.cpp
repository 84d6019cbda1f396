#include "controls/peak_lamp.h"

#include <algorithm>

#include "controls/control_bounds.h"
#include "controls/picture_controls.h"
#include "gui/ticks.h"

namespace VST::Controls {

CVSTPeakMeter::CVSTPeakMeter(const CRect& size, int32_t tag, CBitmap* strip, CBitmap* extra, int32_t count,
                             int32_t height, uint32_t style_word, int32_t hold, int32_t fall,
                             const CPoint& strip_offset)
    : CVSTControl(size, nullptr, tag, strip,
                  {.bitmaps = {nullptr, extra},
                   .bitmap_offsets = {bounds::offset(strip_offset)},
                   .style = style_word,
                   .reserved = 1}),
      hold_time(hold), fall_time(fall), frame_count(bounds::count(count)), frame_height(bounds::size(height)) {
    // Whole hundreds of ms per full fall; none (below 100 ms, or negative) falls in one step.
    const int32_t hundreds = fall_time / 100;
    fall_step = hundreds > 0 ? 1.0f / float(hundreds) : 1.0f;
}

void CVSTPeakMeter::setValue(float value) {
    if (value != 1.0f) return;
    CVSTControl::setValue(1.0f);
    update_count = 0;
    lit_at_ms = platform::gui::current_ticks();
    just_set = true;
    setDirty(true);
}

void CVSTPeakMeter::update(CDrawContext* context) {
    const float posted = posted_.exchange(nothing_posted, std::memory_order_acq_rel);
    if (posted != nothing_posted) setValue(posted);
    CVSTControl::update(context);
    if (just_set || value_ <= 0.0f) return;
    // Every whole 100 ms from the hold's end on takes one step; in 64 bits, so that a long hold
    // cannot wrap. A clock set back counts as no time.
    const int64_t ticks = std::max(0, platform::gui::ticks_between(lit_at_ms, platform::gui::current_ticks())) / 100;
    // The hold counts whole hundreds of ms, as the fall does: a hold below 100 ms holds nothing.
    const int64_t held = hold_time > 0 ? int64_t(hold_time) / 100 : 0;
    const int64_t steps = std::max<int64_t>(0, ticks - held);
    value_ = std::max(1.0f - fall_step * float(steps), 0.0f);
    update_count = int32_t(ticks);
}

int32_t CVSTPeakMeter::frame_index() const {
    return nearest_frame(double(value_), frame_count, (style & invert_value) != 0);
}

void CVSTPeakMeter::draw(CDrawContext* context) {
    just_set = false;
    setDirty(false);
    draw_strip_frame(context, background_bitmap(), size_, bitmap_offsets[0], frame_height, frame_index(),
                     getTransparency());
}

} // namespace VST::Controls
