#pragma once
// The buttons of the drawn dialogs and forms: in order from left to right, ending at the right
// margin, as many to a line as fit between the margins and the rest on lines below, so that
// every button shows whole inside its window and a click on it reaches it.
#include <string>
#include <vector>

#include "gui/geometry.h"

namespace platform::gui {

class CDrawContext;

struct drawn_button {
    std::string label;
    CRect rect;
};

class drawn_button_row {
public:
    static constexpr CCoord least_width = 72;
    static constexpr CCoord padding = 24; // beside the label, both sides together
    static constexpr CCoord gap = 8;      // between two buttons, and between two lines
    static constexpr CCoord height = 24;

    // The labels measured in the font set on measure, the one the buttons are drawn in.
    drawn_button_row(CDrawContext& measure, const std::vector<std::string>& labels);

    // The width of a window that holds every button on one line between its margins.
    CCoord one_line_width(CCoord margin) const;
    // Lays the buttons in a window of the width, the first line at top; a button wider than
    // the room between the margins is cut to it. The bottom of the last line; top without
    // buttons.
    CCoord lay(CCoord window_width, CCoord margin, CCoord top, std::vector<drawn_button>& into) const;

private:
    std::vector<std::string> labels_;
    std::vector<CCoord> widths_;
};

} // namespace platform::gui
