// The time ruler: the step and tick pattern chosen from the zoom, tick pixels read back at
// several zooms and scroll positions, label texts, a view 10^9 seconds into its time line
// (the first major position computed, not searched), mappings that cannot place a time (only
// the background is drawn), and dragging it like the content.
#include "controls/display_move_area.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "bitmap_control_bench.h"
#include "gui/fonts.h"

namespace {

using namespace control_bench;
using VST::quendel::choose_ruler_step;
using VST::quendel::display_move_area;
using VST::quendel::format_ruler_label;
using VST::quendel::layout_ruler;
using VST::quendel::ruler_layout;
using VST::quendel::time_view_info;
using platform::gui::CControlListener;
using platform::gui::CCoord;
using platform::gui::kLButton;

constexpr CColor ink{250, 200, 40, 255};
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// A ruler at (10, 20, 332, 60): 322 x 40, labels 1 pixel right of their time, as the slice
// editor places it. The range is wide enough for any scroll position of the tests.
display_move_area* make_ruler(float units_per_second, const time_view_info* view, int64_t position = 0,
                              CBitmap* background = nullptr, CControlListener* listener = nullptr) {
    return new display_move_area(CRect(10, 20, 332, 60), listener, 5, background, CPoint(0, 0), units_per_second,
                                 VST::Controls::slider_style::horizontal, 0, 0, int64_t(1) << 50, 322, position,
                                 view, platform::gui::test_font_name, 8, ink, 1);
}

// "column:height" of every tick column among the ruler's first `columns` columns; a tick is a
// run of the ink colour up from the bottom row.
std::string tick_columns(bench& b, CCoord columns = 105) {
    b.driver.render();
    std::string out;
    for (CCoord c = 0; c < columns; ++c) {
        int height = 0;
        while (height < 12 && b.driver.pixel(10 + c, 59 - height) == ink) ++height;
        if (height) out += (out.empty() ? "" : " ") + std::to_string(c) + ":" + std::to_string(height);
    }
    return out;
}

TEST(display_move_area, StepAndTickPatternFollowTheZoom) {
    struct row {
        const char* name;
        double units_per_second, units_per_pixel;
        double step;
        int32_t ticks;
        std::vector<int32_t> medium;
    };
    const row rows[] = {
        {"100 px/s", 44100, 441, 1.0, 10, {5}},
        {"10 px/s", 44100, 4410, 10.0, 10, {5}},
        {"exactly 60 px/s: 0.5 s spans only 30", 44100, 735, 1.0, 10, {5}},
        {"30 px/s", 44100, 1470, 2.0, 8, {4}},
        {"120 px/s: 0.5 s spans exactly 60", 1000, 1000.0 / 120, 1.0, 10, {5}},
        {"125 px/s", 1000, 8, 0.5, 10, {2, 4, 6, 8}},
        {"milliseconds, 1000 px/s", 1000, 1, 0.1, 10, {5}},
        {"400 px/s", 1000, 2.5, 0.2, 8, {4}},
        {"12 px/s: 5 s spans 60", 1000, 1000.0 / 12, 5.0, 10, {2, 4, 6, 8}},
        {"5 px/s", 1000, 200, 30.0, 6, {2, 4}},
        {"the finest step ends the search", 1000, 1e-6, 0.001, 10, {5}},
    };
    for (const row& r : rows) {
        const ruler_layout layout = layout_ruler(r.units_per_second, {0.0, r.units_per_pixel}, 1, 0, 322);
        EXPECT_DOUBLE_EQ(layout.step.seconds, r.step) << r.name;
        EXPECT_EQ(layout.step.ticks, r.ticks) << r.name;
        std::vector<int32_t> medium;
        for (int32_t i = 0; i < layout.step.ticks; ++i) {
            if (layout.step.tick_height(i) == 4) medium.push_back(i);
            if (i > 0) {
                EXPECT_NE(layout.step.tick_height(i), 7) << r.name << " tick " << i;
            }
        }
        EXPECT_EQ(layout.step.tick_height(0), 7) << r.name;
        EXPECT_EQ(medium, r.medium) << r.name;
    }
    EXPECT_DOUBLE_EQ(choose_ruler_step(1e12).seconds, 0.001);
}

TEST(display_move_area, TickPixelsAtSeveralZoomsAndScrollPositions) {
    struct row {
        const char* name;
        float units_per_second;
        double units_per_pixel;
        int64_t position;
        std::string ticks;
    };
    const row rows[] = {
        {"samples, 100 px/s", 44100, 441, 0,
         "1:7 11:3 21:3 31:3 41:3 51:4 61:3 71:3 81:3 91:3 101:7"},
        {"milliseconds, 100 px/s", 1000, 10, 0,
         "1:7 11:3 21:3 31:3 41:3 51:4 61:3 71:3 81:3 91:3 101:7"},
        // Time 0 lies 149 pixels left of the ruler: its step is skipped, 1 s is at 51.
        {"scrolled by 150 pixels", 44100, 441, 150,
         "1:4 11:3 21:3 31:3 41:3 51:7 61:3 71:3 81:3 91:3 101:4"},
        // 0.25 s ticks 7.5 pixels apart, cut to whole pixels.
        {"30 px/s", 44100, 1470, 0,
         "1:7 8:3 16:3 23:3 31:4 38:3 46:3 53:3 61:7 68:3 76:3 83:3 91:4 98:3"},
    };
    for (const row& r : rows) {
        bench b(100000, CRect(0, 0, 400, 100));
        const time_view_info view{0.0, r.units_per_pixel};
        b.add(make_ruler(r.units_per_second, &view, r.position));
        EXPECT_EQ(tick_columns(b), r.ticks) << r.name;
    }
}

TEST(display_move_area, LabelTexts) {
    struct row {
        double time, units_per_second;
        const char* text;
    };
    const row rows[] = {
        {0, 44100, " 0"},
        {22050, 44100, " 500ms"},
        {2.25 * 44100, 44100, " 2s250ms"},
        {90.5 * 44100, 44100, " 1m30s500ms"},
        {90 * 1000, 1000, " 1m30s"},
        {3600 * 44100.0, 44100, " 1h"},
        {3661001, 1000, " 1h1m1s1ms"},
        {4410, 44100, " 100ms"},  // 0.1 s is not exact in binary: the 0.01 guard keeps 100
        {44.1, 44100, " 1ms"},
        {1e12, 1000, " 277777h46m40s"},
    };
    for (const row& r : rows) EXPECT_EQ(format_ruler_label(r.time, r.units_per_second), r.text) << r.time;
}

TEST(display_move_area, FarIntoTheTimeLineTriesOnlyTheVisibleMajorsPlusOne) {
    // 100 px/s at 10^9 seconds: the view's left edge is time 10^12 ms.
    const time_view_info view{0.0, 10.0};
    const int64_t position = 100000000000; // 10^11 pixels
    const ruler_layout layout = layout_ruler(1000, view, 1, position, 322);
    std::vector<int64_t> xs;
    std::vector<std::string> texts;
    for (const auto& l : layout.labels) {
        xs.push_back(l.x);
        texts.push_back(format_ruler_label(l.time, 1000));
    }
    EXPECT_EQ(xs, (std::vector<int64_t>{-99, 1, 101, 201, 301}));
    EXPECT_EQ(texts, (std::vector<std::string>{" 277777h46m39s", " 277777h46m40s", " 277777h46m41s",
                                               " 277777h46m42s", " 277777h46m43s"}));
    EXPECT_EQ(layout.majors_tried, 6);

    bench b(100000, CRect(0, 0, 400, 100));
    display_move_area* ruler = b.add(make_ruler(1000, &view, position));
    EXPECT_EQ(tick_columns(b), "1:7 11:3 21:3 31:3 41:3 51:4 61:3 71:3 81:3 91:3 101:7");
    EXPECT_EQ(ruler->label, " 277777h46m43s");

    // Origins far out on either side finish at once with nothing to place.
    EXPECT_EQ(layout_ruler(1000, {-1e300, 10.0}, 1, 0, 322).majors_tried, 1);
    EXPECT_EQ(layout_ruler(1000, {1e300, 10.0}, 1, 0, 322).majors_tried, 0);
}

TEST(display_move_area, MappingsThatCannotPlaceATimeDrawOnlyTheBackground) {
    struct row {
        const char* name;
        float units_per_second;
        double origin, units_per_pixel;
        bool with_view;
    };
    const row rows[] = {
        {"no view", 44100, 0, 441, false},
        {"0 units per pixel", 44100, 0, 0, true},
        {"negative units per pixel", 44100, 0, -441, true},
        {"NaN units per pixel", 44100, 0, nan, true},
        {"infinite units per pixel", 44100, 0, inf, true},
        {"0 units per second", 0, 0, 441, true},
        {"NaN origin", 44100, nan, 441, true},
        {"a 30 s step under one pixel", 44100, 0, 1e7, true},
        {"denormal units per pixel", 44100, 0, 5e-324, true},
    };
    for (const row& r : rows) {
        bench b(100000, CRect(0, 0, 400, 100));
        held<CBitmap> background(gui_test::make_probe_bitmap(322, 40));
        const time_view_info view{r.origin, r.units_per_pixel};
        b.add(make_ruler(r.units_per_second, r.with_view ? &view : nullptr, 0, background.get()));
        b.driver.render();
        int wrong = 0;
        for (CCoord y = 20; y < 60; ++y)
            for (CCoord x = 10; x < 332; ++x)
                if (b.driver.source_at(x, y) != CPoint(x - 10, y - 20)) ++wrong;
        EXPECT_EQ(wrong, 0) << r.name;
    }
}

TEST(display_move_area, DraggedRightTheTimeLineFollowsTheMouse) {
    bench b(100000, CRect(0, 0, 400, 100));
    const time_view_info view{0.0, 441.0};
    display_move_area* ruler = b.add(make_ruler(44100, &view, 150, nullptr, &b.listener));
    b.driver.mouse_down(100, 40);
    b.driver.mouse_move(110, 40, kLButton);
    EXPECT_EQ(ruler->info.position, 140);
    b.driver.idle();
    // The 1 s major moved from column 51 to 61.
    EXPECT_EQ(tick_columns(b, 70), "1:3 11:4 21:3 31:3 41:3 51:3 61:7");
    b.driver.mouse_up(110, 40);
    EXPECT_EQ(joined(log()), "beginEdit tag=5, valueChanged tag=5 v=0, endEdit tag=5");
}

} // namespace

namespace {

TEST(display_move_area, LabelsStartAtTheirMajorTick) {
    // The test font: a space advances 4 pixels at size 8, a glyph is a 3-pixel box standing on
    // the baseline (row 22 of the ruler) 6 pixels high.
    bench b(100000, CRect(0, 0, 400, 100));
    const time_view_info view{0.0, 441.0};
    b.add(make_ruler(44100, &view));
    b.driver.render();
    std::string row;
    for (CCoord c = 99; c < 112; ++c) row += b.driver.pixel(10 + c, 20 + 19) == platform::gui::kBlackCColor ? '.' : '#';
    // " 1s" at column 101: the space, then "1" and "s" boxes.
    EXPECT_EQ(row, "......###.###");
}

} // namespace
