#include "gui/drawn_button_row.h"

#include <algorithm>

#include "gui/draw_context.h"
#include "gui/text.h"

namespace platform::gui {

drawn_button_row::drawn_button_row(CDrawContext& measure, const std::vector<std::string>& labels) : labels_(labels) {
    for (const std::string& label : labels)
        widths_.push_back(std::max<CCoord>(least_width, measure.getStringWidth(valid_utf8(label)) + padding));
}

CCoord drawn_button_row::one_line_width(CCoord margin) const {
    CCoord line = 0;
    for (std::size_t i = 0; i < widths_.size(); ++i) line += widths_[i] + (i == 0 ? 0 : gap);
    return line + 2 * margin;
}

CCoord drawn_button_row::lay(CCoord window_width, CCoord margin, CCoord top, std::vector<drawn_button>& into) const {
    const CCoord room = std::max<CCoord>(1, window_width - 2 * margin);
    CCoord y = top;
    CCoord bottom = top;
    std::size_t first = 0;
    while (first < widths_.size()) {
        CCoord line = std::min(room, widths_[first]);
        std::size_t last = first + 1;
        while (last < widths_.size() && line + gap + widths_[last] <= room) line += gap + widths_[last++];
        CCoord x = window_width - margin - line;
        for (std::size_t i = first; i < last; ++i) {
            const CCoord w = std::min(room, widths_[i]);
            into.push_back({labels_[i], CRect(x, y, x + w, y + height)});
            x += w + gap;
        }
        bottom = y + height;
        y = bottom + gap;
        first = last;
    }
    return bottom;
}

} // namespace platform::gui
