#pragma once
// Arithmetic and drawing shared by the bitmap controls (knobs, sliders, switches, buttons):
// values turned into pixel counts without undefined conversions, and parts of a bitmap drawn
// into a rectangle that never spills out of the control.
#include <cstdint>

#include "gui/bitmap.h"
#include "gui/geometry.h"

namespace VST::Controls {

// The integer part of x (towards zero); NaN gives 0 and a value beyond +-2^40 that bound, so
// a stray value can never make a conversion undefined.
int64_t whole_part(double x);
// floor(x + 0.5), with whole_part's guards.
int64_t nearest_whole(double x);
// v limited to the 32-bit range, for pixel fields kept as 32-bit integers.
int32_t saturate_int32(int64_t v);

enum class bitmap_mode { plain, transparent };

// Draws the bitmap so that its pixel at source lands on dest's top-left, limited to dest and
// bounds (the control's rectangle); nothing for a null bitmap or an empty part.
void draw_bitmap_part(platform::gui::CDrawContext* context, platform::gui::CBitmap* bitmap,
                      const platform::gui::CRect& dest, const platform::gui::CPoint& source,
                      const platform::gui::CRect& bounds, bitmap_mode mode = bitmap_mode::plain);

// Frame `index` of a strip whose frames lie frame_height apart below first.
constexpr platform::gui::CPoint strip_frame(const platform::gui::CPoint& first, int64_t frame_height,
                                            int64_t index) {
    return platform::gui::CPoint(first.x, first.y + frame_height * index);
}

} // namespace VST::Controls
