#pragma once
// A horizontal meter of two levels (a dynamics effect's input and output): lit up to the
// lower one, a difference colour between the two, unlit beyond. Its bitmap holds four images,
// lit_offset rows apart: unlit, lit, the difference colour for B above A, and for B below A.
// The owning view writes the levels directly and marks the meter dirty. GUI thread only.
#include <array>
#include <cstdint>

#include "controls/vst_control.h"

namespace VST::Controls {

class difference_meter : public CVSTControl {
public:
    difference_meter(const CRect& size, int32_t tag, CBitmap* meter, const CPoint& offset, int32_t lit_offset,
                     float range, float minimum, int32_t segment_size, uint32_t style, CControlListener* listener);
    ~difference_meter() override;

    void draw(CDrawContext* context) override;
    // The three parts draw() paints, in its order (empty ones included), from the bitmap at
    // the point given; the levels held in range as draw() holds them. For a caller that copies
    // the parts of many meters at once and then marks each clean.
    struct part {
        CRect dest;
        CPoint source;
    };
    std::array<part, 3> take_parts();
    // Only reports the click handled.
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    // Both levels drift back together (not with the no-drift bit).
    void update(CDrawContext* context) override;

    int32_t segment_size;
    int32_t lit_offset;
    float first_level = 0.0f;
    float second_level = 0.0f;
    int32_t last_update_ms;
    int32_t last_set_ms;
};

} // namespace VST::Controls
