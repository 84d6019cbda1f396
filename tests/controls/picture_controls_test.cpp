// Pictures: the frame a value picks from the strip, and the image that lets clicks through.
#include "controls/picture_controls.h"

#include <gtest/gtest.h>

#include <cmath>

#include "bitmap_control_bench.h"
#include "probe_control.h"

namespace {

using namespace VST::Controls;
using namespace control_bench;

TEST(CVSTPictureControl, ShowsTheFrameItsValuePicks) {
    struct row {
        int32_t frames;
        float value;
        uint32_t style;
        int64_t frame;
    };
    const row rows[] = {
        {22, 0.5f, 0, 11}, // the integer part of 21 x 0.5 + 0.5
        {22, 0.0f, 0, 0},
        {22, 1.0f, 0, 21},
        {22, 1.5f, 0, 21},
        {22, -0.3f, 0, 0},
        {22, NAN, 0, 0},
        {22, 0.2f, CVSTPictureControl::invert_value, 17},
        {22, 1.0f, CVSTPictureControl::invert_value, 0},
        {2, 0.49f, 0, 0},
        {2, 0.5f, 0, 1},
        {1, 0.7f, 0, 0},
        {0, 0.7f, 0, 0},
        {-5, 0.7f, 0, 0},
    };
    for (const row& r : rows) {
        bench b;
        held<CBitmap> strip(gui_test::make_probe_bitmap(8, 10 * 22));
        auto* picture = b.add(new CVSTPictureControl(CRect(20, 20, 28, 30), 5, strip.get(), r.frames, 10));
        picture->style = r.style;
        picture->setValue(r.value);
        EXPECT_EQ(b.source_at(23, 21), CPoint(3, 1 + 10 * r.frame)) << r.frames << " frames at " << r.value;
    }
}

TEST(CVSTPictureControl, ShowsTheAlternateStripWhileHighlighted) {
    bench b;
    held<CBitmap> strip(gui_test::make_probe_bitmap(8, 40));
    held<CBitmap> alternate(make_solid_bitmap(8, 40, CColor{200, 10, 10, 255}));
    auto* picture = b.add(new CVSTPictureControl(CRect(20, 20, 28, 30), 5, strip.get(), 4, 10));
    picture->set_bitmap(0, alternate.get());
    picture->setValue(1.0f);
    EXPECT_EQ(b.source_at(20, 20), CPoint(0, 30));
    picture->setHighlight();
    EXPECT_EQ(b.pixel(20, 20), (CColor{200, 10, 10, 255}));
}

TEST(CVSTImageControl, DrawsItsBitmapAndLetsClicksReachTheViewBelow) {
    bench b;
    auto* below = b.add(new gui_test::probe_control("below", CRect(0, 0, 100, 100)));
    held<CBitmap> image(gui_test::make_probe_bitmap(60, 60));
    auto* over = b.add(new CVSTImageControl(CRect(20, 20, 80, 80), &b.listener, 9, image.get()));
    EXPECT_EQ(b.source_at(50, 40), CPoint(30, 20));
    b.driver.click(50, 40);
    ASSERT_FALSE(log().empty());
    EXPECT_EQ(log().front().rfind("below.down", 0), 0u) << joined(log());
    EXPECT_FALSE(over->isDirty());
    (void)below;
}

} // namespace
