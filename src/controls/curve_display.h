#pragma once
// Shows the shape of a modulation curve (start level, end level, bend) as a filled area under
// an outline. The value 0..1 is the bend, -1..1 as 2 x value - 1; the shape is the envelope
// segment's curve table. The drawing goes through an offscreen kept until the size changes.
// The display ignores the mouse.
#include <cstdint>
#include <vector>

#include "controls/offscreen_slot.h"
#include "controls/vst_control.h"

namespace VST::Controls {

class curve_display : public CVSTControl {
public:
    // Its owners set the colours and the levels.
    curve_display(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                  CBitmap* alternate_background = nullptr, const CPoint& background_offset = CPoint());
    // With its levels and colours; the base setting is the control's style word, and the
    // control base's alpha is the displays' 255.
    curve_display(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                  const CPoint& background_offset, float start, float end, uint32_t base_setting,
                  const CColor& fill, const CColor& line);

    void draw(CDrawContext* context) override;
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    // Handled, with no further events.
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;

    // The bend the value stands for: 2 x value - 1, limited to -1..1 (NaN as 0).
    float bend() const;
    // The w + 3 corners of the filled area for a width and a height, in the offscreen's
    // coordinates; empty when the width is below 2 pixels or the height below 1.
    std::vector<CPoint> outline(CCoord width, CCoord height) const;
    // The curve's heights at its ends (0..1): each stored, and the display marked for redraw,
    // only when it differs (a NaN on either side counts as no difference).
    void set_levels(float start, float end);
    // How many offscreens the display has made.
    uint32_t offscreens_made() const { return offscreen.made(); }

    CColor fill_color{255, 255, 255, 255};
    CColor line_color{255, 255, 255, 255};
    float start_level = 0.0f;
    float end_level = 1.0f;

private:
    offscreen_slot offscreen;
};

} // namespace VST::Controls
