#pragma once
// What the automation control tests draw with: the state colours, the control's place on the
// bench, and a count of a colour's pixels there.
#include "bitmap_control_bench.h"

namespace automation_test {

using platform::gui::CColor;

constexpr CColor black{0, 0, 0, 255};
constexpr CColor white{255, 255, 255, 255};   // unassigned
constexpr CColor green{0, 200, 0, 255};       // assigned
constexpr CColor orange{250, 140, 0, 255};    // bypassed
constexpr CColor red{220, 0, 0, 255};         // learn
constexpr CColor grey{90, 90, 90, 255};
constexpr CColor yellow{255, 255, 0, 255};
inline const platform::gui::CRect control_rect(10, 10, 110, 30);

// Pixels of the colour inside control_rect after a full repaint.
inline int count_in_control(control_bench::bench& b, const CColor& c) {
    b.driver.render();
    int n = 0;
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 110; ++x) n += b.driver.pixel(x, y) == c;
    return n;
}

} // namespace automation_test
