#pragma once
// The value displays' looks in the header sheet (44): each display reads its highlighted and
// its typing look at its own size, so the frame of a look always lies on the display's edge.
// The 54 x 11 displays read theirs at (1, 215) and (102, 215); every other size has a pair of
// its own.
#include "gui/geometry.h"

namespace VST::quendel {

struct display_looks {
    platform::gui::CPoint look;
    platform::gui::CPoint typing;
};

inline display_looks display_looks_for(const platform::gui::CRect& display) {
    struct sized {
        int32_t width, height;
        display_looks at;
    };
    static constexpr sized looks[] = {
        {56, 13, {{410, 220}, {410, 233}}}, {56, 14, {{410, 246}, {410, 260}}}, {56, 26, {{410, 274}, {410, 300}}},
        {73, 12, {{410, 326}, {410, 338}}}, {55, 12, {{410, 350}, {410, 362}}}, {23, 11, {{410, 374}, {410, 385}}},
        {24, 11, {{440, 374}, {440, 385}}}, {54, 12, {{410, 396}, {410, 408}}},
    };
    for (const sized& s : looks)
        if (display.width() == s.width && display.height() == s.height) return s.at;
    return {{1, 215}, {102, 215}};
}

} // namespace VST::quendel
