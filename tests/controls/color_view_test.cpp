// The colour view: it fills its rectangle to the pixel, in the frame and inside a sub-panel
// that moves it, touches nothing around it, and is clean once drawn.
#include "controls/color_view.h"

#include <gtest/gtest.h>

#include <climits>

#include "bitmap_control_bench.h"
#include "gui/view_container.h"

namespace {

using namespace VST::Controls;
using namespace control_bench;
using platform::gui::CViewContainer;

constexpr CColor cover{91, 47, 160, 255};
constexpr CColor panel_colour{200, 10, 120, 255};

// The pixels just inside each corner carry the colour; the pixels just outside each edge keep
// what was there before.
void expect_exactly_filled(bench& b, const CRect& r, const CColor& around) {
    b.driver.render();
    const CPoint inside[] = {{r.left, r.top}, {r.right - 1, r.top}, {r.left, r.bottom - 1}, {r.right - 1, r.bottom - 1}};
    for (const CPoint& p : inside) EXPECT_EQ(b.driver.pixel(p.x, p.y), cover) << p.x << "," << p.y;
    const CPoint outside[] = {{r.left - 1, r.top},     {r.right, r.top},         {r.left, r.top - 1},
                              {r.right - 1, r.top - 1}, {r.left, r.bottom},       {r.right - 1, r.bottom},
                              {r.left - 1, r.bottom - 1}, {r.right, r.bottom - 1}};
    for (const CPoint& p : outside) EXPECT_EQ(b.driver.pixel(p.x, p.y), around) << p.x << "," << p.y;
}

TEST(CVSTColorView, FillsExactlyItsRectangle) {
    // The two places the editor covers, and a small view.
    const CRect rects[] = {CRect(11, 120, 563, 278), CRect(11, 434, 563, 546), CRect(40, 40, 41, 41)};
    for (const CRect& r : rects) {
        SCOPED_TRACE(::testing::Message() << r.left << "," << r.top << "," << r.right << "," << r.bottom);
        bench b(100000, CRect(0, 0, 600, 600));
        auto* view = b.add(new CVSTColorView(r));
        view->colour = cover;
        expect_exactly_filled(b, r, frame_colour);
        EXPECT_FALSE(view->isDirty());
    }
}

TEST(CVSTColorView, InsideASubPanelFillsItsOwnPlaceOnly) {
    bench b(100000, CRect(0, 0, 300, 200));
    auto* panel = new CViewContainer(CRect(50, 40, 250, 180), b.frame);
    panel->setBackgroundColor(panel_colour);
    b.frame->addView(panel);
    auto* view = new CVSTColorView(CRect(10, 20, 60, 70));
    view->colour = cover;
    panel->addView(view);
    expect_exactly_filled(b, CRect(60, 60, 110, 110), panel_colour);
    // Marked for redraw, it is drawn again by the next pass and clean after it.
    view->setDirty(true);
    b.driver.idle();
    EXPECT_FALSE(view->isDirty());
}

TEST(CVSTColorView, HasNoListenerAndNoTagOfItsOwn) {
    CVSTColorView view(CRect(10, 10, 50, 50));
    EXPECT_EQ(view.getTag(), INT_MIN);
    EXPECT_EQ(view.getListener(), nullptr);
}

} // namespace
