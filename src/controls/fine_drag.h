#pragma once
// The drag along one axis that the knob and both sliders share: Shift turns it into a fine
// drag whose segment starts at the value where Shift was pressed, and each change of Shift
// restarts the segment so that the value never jumps.
#include <cstdint>

#include "gui/geometry.h"

namespace VST::Controls {

// Before each move: Shift newly held (or held with other buttons) restarts the fine segment
// at the value; Shift released runs reanchor (the control's new pixel correction at its last
// point) and restarts it too; without Shift the segment follows the value.
template <class Reanchor>
void follow_fine_segment(int32_t buttons, float value, int32_t& segment_buttons, float& segment_start,
                         Reanchor&& reanchor) {
    const bool shift = (buttons & platform::gui::kShift) != 0;
    if (shift && buttons != segment_buttons) {
        segment_start = value;
        segment_buttons = buttons;
    } else if (!shift && (segment_buttons & platform::gui::kShift)) {
        reanchor();
        segment_start = value;
        segment_buttons = buttons;
    } else if (!shift) {
        segment_start = value;
    }
}

// The value of a slider drag at `pixels` along a travel: pixels / travel, turned round with
// invert, and with Shift the segment start plus the change divided by the zoom factor. False
// when nothing may move: a travel of 0, or a fine drag with a zoom factor that is not positive.
bool slider_drag_value(int64_t pixels, int64_t travel, bool invert, bool shift, float segment_start,
                       float zoom, double& value);

} // namespace VST::Controls
