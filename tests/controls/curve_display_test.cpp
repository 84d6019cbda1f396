// The curve display: the drawn curve against the envelope segment's curve function, the kept
// offscreen, the narrow display and the ignored mouse.
#include "controls/curve_display.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bitmap_control_bench.h"
#include "modulation/ahdsr_segment.h"

namespace {

using namespace VST::Controls;
using namespace control_bench;

constexpr CColor fill{40, 120, 220, 255};
constexpr CColor line{250, 250, 250, 255};
constexpr CColor black{0, 0, 0, 255};

curve_display* make_display(const CRect& size, float value, float start, float end, CBitmap* background = nullptr) {
    auto* d = new curve_display(size, nullptr, 1, background);
    d->fill_color = fill;
    d->line_color = line;
    d->start_level = start;
    d->end_level = end;
    d->setValue(value);
    return d;
}

TEST(curve_display, DrawsTheCurveFunctionFilledBelowItsOutline) {
    // 101 x 101 at (10, 10): w = 100 columns of samples, one row per hundredth of the level.
    struct row {
        float value; // bend 2 x value - 1
        float start, end;
    };
    const row rows[] = {
        {0.5f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f},  {0.0f, 1.0f, 0.2f},
        {1.0f, 0.9f, 0.1f}, {0.75f, 0.3f, 0.6f}, {0.25f, 0.5f, 0.5f},
    };
    const CCoord left = 10, top = 10, w = 100, h = 101;
    for (const row& r : rows) {
        bench b;
        b.add(make_display(CRect(left, top, left + w + 1, top + h), r.value, r.start, r.end));
        b.driver.render();
        const float bend = 2.0f * r.value - 1.0f;
        for (const CCoord i : {0, 5, 25, 50, 75, 95, 99}) {
            const double level = dsp::ahdsr_curve_table::level_at(bend, r.start, r.end, double(i) / double(w));
            const CCoord expected = h - 1 - CCoord(level * double(h - 1) + 0.5);
            // The outline passes the sample's pixel: its run of line pixels in the column holds it.
            CCoord first = -1, last = -1;
            for (CCoord y = 0; y < h; ++y)
                if (b.driver.pixel(left + i, top + y) == line) {
                    if (first < 0) first = y;
                    last = y;
                }
            const std::string what = "value " + std::to_string(r.value) + " from " + std::to_string(r.start) +
                                     " to " + std::to_string(r.end) + " column " + std::to_string(i);
            ASSERT_GE(first, 0) << what;
            EXPECT_LE(first - 1, expected) << what;
            EXPECT_GE(last + 1, expected) << what;
            // Filled below the outline (a row left for where fill and line meet), dark above it.
            for (CCoord y = last + 2; y < h; ++y)
                ASSERT_EQ(b.driver.pixel(left + i, top + y), fill) << what << " row " << y;
            for (CCoord y = 0; y + 1 < first; ++y)
                ASSERT_EQ(b.driver.pixel(left + i, top + y), black) << what << " row " << y;
        }
        // The last column ends at the end level.
        const CCoord end_row = h - 1 - CCoord(double(r.end) * double(h - 1) + 0.5);
        EXPECT_EQ(b.driver.pixel(left + w, top + end_row), line) << r.value;
    }
}

TEST(curve_display, KeepsItsOffscreenUntilTheSizeChanges) {
    bench b;
    curve_display* d = b.add(make_display(CRect(0, 0, 41, 21), 0.5f, 0.0f, 1.0f));
    b.driver.render();
    d->setValue(0.0f);
    b.driver.idle();
    b.driver.render();
    EXPECT_EQ(d->offscreens_made(), 1u);
    d->setViewSize(CRect(0, 0, 81, 41));
    EXPECT_EQ(d->offscreens_made(), 1u);
    b.driver.render();
    EXPECT_EQ(d->offscreens_made(), 2u);
    // Drawn at the new size: the end level's pixel in the new last column.
    EXPECT_EQ(b.driver.pixel(80, 0), line);
    b.driver.render();
    EXPECT_EQ(d->offscreens_made(), 2u);
}

TEST(curve_display, LeavesNoOldCurveInTheKeptOffscreen) {
    // A bitmap smaller than the display: the rest is black on every drawing, never the last curve.
    bench b;
    held<CBitmap> background(make_solid_bitmap(20, 41, CColor{60, 60, 60, 255}));
    curve_display* d = b.add(make_display(CRect(0, 0, 41, 41), 1.0f, 0.0f, 1.0f, background.get()));
    b.driver.render();
    EXPECT_EQ(b.driver.pixel(30, 5), fill);
    d->setValue(0.0f);
    b.driver.idle();
    EXPECT_EQ(b.driver.pixel(30, 5), black);
    EXPECT_EQ(b.driver.pixel(5, 5), (CColor{60, 60, 60, 255}));
}

TEST(curve_display, NarrowOrFlatDisplaysDrawOnlyTheirBackground) {
    const CRect sizes[] = {CRect(10, 10, 11, 40), CRect(10, 10, 10, 40), CRect(10, 10, 40, 10)};
    for (const CRect& size : sizes) {
        bench b;
        held<CBitmap> background(make_solid_bitmap(40, 40, CColor{60, 60, 60, 255}));
        curve_display* d = b.add(make_display(size, 0.5f, 1.0f, 1.0f, background.get()));
        EXPECT_TRUE(d->outline(size.width(), size.height()).empty());
        if (size.width() > 0 && size.height() > 0) {
            EXPECT_EQ(b.pixel(10, 20), (CColor{60, 60, 60, 255}));
            EXPECT_FALSE(d->isDirty());
        } else {
            EXPECT_EQ(b.pixel(10, 10), frame_colour);
        }
    }
    // Two pixels wide is the narrowest curve: one sample and the end.
    curve_display two(CRect(0, 0, 2, 5), nullptr, 1, nullptr);
    two.start_level = 0.0f;
    two.end_level = 1.0f;
    EXPECT_EQ(two.outline(2, 5), (std::vector<CPoint>{{0, 4}, {1, 0}, {1, 5}, {0, 5}}));
}

TEST(curve_display, IgnoresTheMouse) {
    bench b;
    curve_display* d = b.add(make_display(CRect(0, 0, 41, 21), 0.3f, 0.0f, 1.0f));
    d->setListener(&b.listener);
    EXPECT_EQ(b.driver.mouse_down(20, 10), platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    b.driver.mouse_move(30, 0, platform::gui::kLButton);
    b.driver.mouse_up(30, 0);
    EXPECT_FLOAT_EQ(d->getValue(), 0.3f);
    EXPECT_TRUE(log().empty()) << joined(log());
}

} // namespace

namespace {

// The level setter redraws only for a level that changed; a NaN on either side is no change.
TEST(curve_display, SetLevelsMarksTheDisplayOnlyWhenALevelChanges) {
    const float nan = std::nanf("");
    struct row {
        const char* name;
        float start, end;
        bool dirty;
        float start_after, end_after;
    };
    const row rows[] = {
        {"both as they are", 0.0f, 1.0f, false, 0.0f, 1.0f},
        {"a new end", 0.0f, 0.5f, true, 0.0f, 0.5f},
        {"a new start", 0.25f, 1.0f, true, 0.25f, 1.0f},
        {"no number", nan, nan, false, 0.0f, 1.0f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        curve_display* d = make_display(CRect(0, 0, 40, 20), 0.5f, 0.0f, 1.0f);
        d->setDirty(false);
        d->set_levels(r.start, r.end);
        EXPECT_EQ(d->isDirty(), r.dirty);
        EXPECT_EQ(d->start_level, r.start_after);
        EXPECT_EQ(d->end_level, r.end_after);
        d->forget();
    }
}

} // namespace

TEST(curve_display, TheRoutingRowsConstructorTakesLevelsColoursAndTheDisplaysAlpha) {
    const CColor fill{40, 90, 60, 255};
    const CColor line{120, 220, 150, 255};
    auto* d = new curve_display(CRect(54, 37, 212, 81), nullptr, 16, nullptr, CPoint(54, 212), 0.25f, 0.75f, 0, fill,
                                line);
    EXPECT_EQ(d->getTag(), 16);
    EXPECT_EQ(d->fill_color, fill);
    EXPECT_EQ(d->line_color, line);
    EXPECT_FLOAT_EQ(d->start_level, 0.25f);
    EXPECT_FLOAT_EQ(d->end_level, 0.75f);
    EXPECT_EQ(d->alpha, 255);
    EXPECT_EQ(d->bitmap_offsets[0], CPoint(54, 212));
    d->forget();
}
