// The switches: positions from the click, segments by probe, the variable segments, the grid
// switch, the arrow keys and sizes that would divide by zero.
#include "controls/switches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitmap_control_bench.h"

namespace {

using namespace VST::Controls;
using namespace control_bench;
using platform::gui::kCommand;
using platform::gui::kLButton;

constexpr int32_t tag = 3;

TEST(CVSTHorizontalSwitch, PositionFromTheClick) {
    struct row {
        const char* name;
        int32_t positions;
        uint32_t style;
        CRect size;
        CPoint click;
        float expected;
    };
    // Three positions over 90 px (10..100) and 60 px high (10..70).
    const CRect box(10, 10, 100, 70);
    const row rows[] = {
        {"left + 29", 3, 0, box, {39, 20}, 0.0f},
        {"left + 30", 3, 0, box, {40, 20}, 0.5f},
        {"left + 89", 3, 0, box, {99, 20}, 1.0f},
        {"bit 4 near the right edge", 3, style::invert_x, box, {99, 20}, 0.0f},
        {"bit 4 near the left edge", 3, style::invert_x, box, {10, 20}, 1.0f},
        {"bit 5 counts from the top", 3, style::drag_up_increases, box, {99, 29}, 0.0f},
        {"bit 5 lower down", 3, style::drag_up_increases, box, {10, 69}, 1.0f},
        {"bit 6 counts from the bottom", 3, style::invert_y, box, {50, 69}, 0.0f},
        {"bit 6 higher up", 3, style::invert_y, box, {50, 10}, 1.0f},
        {"one position", 1, 0, box, {99, 20}, 0.0f},
        {"no positions", 0, 0, box, {99, 20}, 0.0f},
    };
    for (const row& r : rows) {
        bench b;
        auto* s = b.add(new CVSTHorizontalSwitch(r.size, &b.listener, tag, 0, 10, r.positions, nullptr,
                                                 nullptr, CPoint(), r.style));
        s->setValue(0.25f);
        b.driver.click(r.click.x, r.click.y);
        EXPECT_FLOAT_EQ(s->getValue(), r.expected) << r.name;
        EXPECT_EQ(log().front(), "beginEdit tag=3") << r.name;
        EXPECT_EQ(log().back(), "endEdit tag=3") << r.name;
    }
}

TEST(CVSTHorizontalSwitch, ZeroSizedSwitchKeepsItsValue) {
    bench b;
    auto* s = new CVSTHorizontalSwitch(CRect(10, 10, 10, 10), &b.listener, tag, 0, 10, 3, nullptr, nullptr,
                                       CPoint(), 0);
    b.add(s);
    s->setValue(0.5f);
    CPoint p(10, 10);
    s->onMouseDown(p, kLButton);
    s->onMouseMoved(p, kLButton);
    s->onMouseUp(p, kLButton);
    EXPECT_EQ(s->getValue(), 0.5f);
}

TEST(CVSTHorizontalSwitch, DrawsTheFrameOfItsPosition) {
    struct row {
        float value;
        int32_t frame_height;
        bool highlighted;
        int64_t expected_frame; // -1 nothing, -2 the alternate
    };
    const row rows[] = {{0.0f, 12, false, 0},  {0.5f, 12, false, 1}, {1.0f, 12, false, 2},
                        {0.99f, 12, false, 1}, {0.5f, 12, true, -2}, {0.5f, 0, false, -1}};
    for (const row& r : rows) {
        bench b;
        held<CBitmap> strip(gui_test::make_probe_bitmap(60, 60));
        held<CBitmap> alternate(make_solid_bitmap(60, 60, CColor{9, 9, 200, 255}));
        auto* s = b.add(new CVSTHorizontalSwitch(CRect(10, 10, 40, 22), nullptr, tag, 0, r.frame_height, 3,
                                                 strip.get(), alternate.get(), CPoint(2, 1), 0));
        s->setValue(r.value);
        if (r.highlighted) s->setHighlight();
        if (r.expected_frame == -1)
            EXPECT_EQ(b.pixel(12, 12), frame_colour);
        else if (r.expected_frame == -2)
            EXPECT_EQ(b.pixel(12, 12), (CColor{9, 9, 200, 255}));
        else
            EXPECT_EQ(b.source_at(12, 12), CPoint(4, 3 + 12 * r.expected_frame)) << r.value;
    }
}

TEST(CVSTHorizontalSwitch, ArrowKeysAndCommandClick) {
    struct row {
        const char* name;
        uint32_t style;
        char action; // L R U D arrows, C Command-click
        float expected;
        int32_t answer;
    };
    const row rows[] = {
        {"left", 0, 'L', 0.0f, 1},
        {"down", 0, 'D', 0.0f, 1},
        {"up", 0, 'U', 1.0f, 1},
        {"right", 0, 'R', 1.0f, 1},
        {"bit 14: keys ignored", style::no_mouse, 'R', 0.5f, -1},
        {"Command-click", 0, 'C', 0.0f, 0},
        {"bit 18: a plain click", style::no_default_click, 'C', 1.0f, 0},
        {"bit 14: clicks ignored", style::no_mouse, 'C', 0.5f, 0},
    };
    for (const row& r : rows) {
        bench b;
        auto* s = b.add(new CVSTHorizontalSwitch(CRect(10, 10, 100, 30), &b.listener, tag, 0, 10, 3, nullptr,
                                                 nullptr, CPoint(), r.style));
        s->setValue(0.5f);
        if (r.action == 'C') {
            b.driver.click(99, 20, kLButton | kCommand);
        } else {
            // A press that selects the current position makes the switch the keys' target.
            b.driver.click(50, 20);
            s->setDirty(false);
            const uint8_t key = r.action == 'L'   ? VKEY_LEFT
                                : r.action == 'R' ? VKEY_RIGHT
                                : r.action == 'U' ? VKEY_UP
                                                  : VKEY_DOWN;
            EXPECT_EQ(b.arrow(key), r.answer) << r.name;
        }
        EXPECT_FLOAT_EQ(s->getValue(), r.expected) << r.name;
    }
}

TEST(CVSTHorizontalSwitchEx, DrawsTheSelectedSegmentFromItsLook) {
    struct row {
        const char* name;
        uint32_t style;
        float value;
        bool vertical;
        int64_t s, e; // the selected segment along the axis; -1: nothing drawn
    };
    // 3 positions over 90 x 60: segments of 30 (horizontal) or 20 (vertical).
    const row rows[] = {
        {"horizontal, 0.5", style::horizontal_grow_right, 0.5f, false, 30, 60},
        {"horizontal, 0", style::horizontal_grow_right, 0.0f, false, 0, 30},
        {"reversed, 0", style::invert_x, 0.0f, false, 60, 90},
        {"reversed, 1", style::invert_x, 1.0f, false, 0, 30},
        {"vertical, 1", style::drag_up_increases, 1.0f, true, 40, 60},
        {"vertical reversed, 1", style::invert_y, 1.0f, true, 0, 20},
        {"no direction", 0, 0.5f, false, -1, -1},
    };
    for (const row& r : rows) {
        bench b;
        held<CBitmap> picture(gui_test::make_probe_bitmap(200, 200));
        auto* s = b.add(new CVSTHorizontalSwitchEx(CRect(10, 10, 100, 70), nullptr, tag, 3, picture.get(),
                                                   nullptr, CPoint(0, 0), CPoint(100, 100), r.style));
        s->setValue(r.value);
        b.driver.render();
        const int64_t extent = r.vertical ? 60 : 90;
        for (int64_t along = 0; along < extent; ++along) {
            const CPoint at = r.vertical ? CPoint(50, 10 + along) : CPoint(10 + along, 40);
            const CPoint inside(at.x - 10, at.y - 10);
            if (r.s < 0) {
                ASSERT_EQ(b.driver.pixel(at.x, at.y), frame_colour) << r.name;
                continue;
            }
            const bool selected = along >= r.s && along < r.e;
            const CPoint expected = selected ? CPoint(inside.x + 100, inside.y + 100) : inside;
            ASSERT_EQ(b.driver.source_at(at.x, at.y), expected) << r.name << " at " << along;
        }
    }
}

TEST(VariHorizontalSwitch, SegmentsOfGivenWidths) {
    struct row {
        const char* name;
        std::vector<int32_t> bounds;
        int64_t x; // from the left edge
        float expected;
    };
    const row rows[] = {
        {"inside the last", {0, 10, 40, 60}, 45, 1.0f},
        {"past the last bound", {0, 10, 40, 60}, 70, 1.0f},
        {"the first", {0, 10, 40, 60}, 5, 0.0f},
        {"the middle", {0, 10, 40, 60}, 10, 0.5f},
        {"bounds that do not ascend", {0, 50, 20, 30}, 25, 0.0f},
        {"past bounds that do not ascend", {0, 50, 20, 30}, 80, 1.0f},
        {"too few bounds repeat the last", {0, 10}, 30, 1.0f},
    };
    for (const row& r : rows) {
        bench b;
        auto* s = b.add(new vari_horizontal_switch(CRect(10, 10, 100, 30), &b.listener, tag, 3, nullptr,
                                                   nullptr, CPoint(), CPoint(), r.bounds));
        EXPECT_EQ(s->bounds.size(), 5u);
        b.driver.click(10 + r.x, 20);
        EXPECT_FLOAT_EQ(s->getValue(), r.expected) << r.name;
    }
}

TEST(VariHorizontalSwitch, FirstMoveAlwaysReportsAndTheSameSegmentOnlyOnce) {
    bench b;
    const int32_t bounds[] = {0, 10, 40, 60};
    auto* s = b.add(new vari_horizontal_switch(CRect(10, 10, 100, 30), &b.listener, tag, 3, nullptr, nullptr,
                                               CPoint(), CPoint(), bounds));
    s->setValue(0.5f);
    b.driver.mouse_down(25, 20);           // segment 1: the value it has
    b.driver.mouse_move(30, 20, kLButton); // still segment 1
    b.driver.mouse_move(55, 20, kLButton); // segment 2
    b.driver.mouse_up(55, 20);
    EXPECT_EQ(joined(log()),
              "beginEdit tag=3, valueChanged tag=3 v=0.5, valueChanged tag=3 v=1, endEdit tag=3");
    log().clear();
    s->setDefaultValue(0.0f);
    b.driver.click(55, 20, kLButton | kCommand);
    EXPECT_EQ(joined(log()), "beginEdit tag=3, valueChanged tag=3 v=0, endEdit tag=3");
}

TEST(VariHorizontalSwitch, DrawsTheSegmentBetweenItsBounds) {
    bench b;
    held<CBitmap> picture(gui_test::make_probe_bitmap(200, 100));
    const int32_t bounds[] = {0, 10, 40, 60};
    auto* s = b.add(new vari_horizontal_switch(CRect(10, 10, 100, 30), nullptr, tag, 3, picture.get(),
                                               nullptr, CPoint(0, 0), CPoint(100, 50), bounds));
    s->setValue(0.5f);
    b.driver.render();
    for (int64_t x = 0; x < 90; ++x) {
        const bool selected = x >= 10 && x < 40;
        ASSERT_EQ(b.driver.source_at(10 + x, 15), selected ? CPoint(x + 100, 55) : CPoint(x, 5)) << x;
    }
}

TEST(Switch2d, CellsByClickAndByProbe) {
    struct row {
        const char* name;
        int32_t columns, rows;
        CPoint click;
        float expected;
    };
    // 80 x 40 at (10, 10): cells of 20 x 20 with 4 x 2.
    const row rows[] = {
        {"lower right", 4, 2, {85, 45}, 1.0f}, {"upper right", 4, 2, {85, 15}, 3.0f / 7},
        {"upper left", 4, 2, {10, 10}, 0.0f},  {"lower left", 4, 2, {12, 49}, 4.0f / 7},
        {"one cell", 1, 1, {85, 45}, 0.0f},    {"no columns", 0, 2, {85, 45}, 0.3f},
    };
    for (const row& r : rows) {
        bench b;
        held<CBitmap> grid(gui_test::make_probe_bitmap(100, 100));
        auto* s = b.add(new switch_2d(CRect(10, 10, 90, 50), &b.listener, tag, nullptr, grid.get(), CPoint(),
                                      CPoint(5, 5), r.columns, r.rows));
        s->setValue(0.3f);
        b.driver.mouse_down(r.click.x, r.click.y);
        EXPECT_TRUE(s->popup_active) << r.name; // the press mark
        b.driver.mouse_up(r.click.x, r.click.y);
        EXPECT_FALSE(s->popup_active);
        EXPECT_FLOAT_EQ(s->getValue(), r.expected) << r.name;
        if (r.columns < 1) continue;
        // The cell drawn is the one clicked, from the grid picture at its place in the control.
        const CRect cell = s->cell_rect(int32_t(r.expected * float(r.columns * r.rows - 1) + 0.5f));
        EXPECT_TRUE(cell.pointInside(r.click)) << r.name;
        EXPECT_EQ(b.source_at(cell.left, cell.top), CPoint(5 + cell.left - 10, 5 + cell.top - 10)) << r.name;
        if (cell.left > 10) {
            EXPECT_EQ(b.driver.pixel(cell.left - 1, cell.top), frame_colour) << r.name;
        }
    }
}

// The editor's page tabs: nine positions over 571 pixels, the ten edges copied and room for
// one more, the strip and the handle looks where the skin keeps them.
TEST(VariHorizontalSwitch, ThePageTabsKeepTheirConstants) {
    const std::vector<int32_t> edges = {0, 74, 140, 202, 295, 323, 389, 437, 529, 571};
    vari_horizontal_switch tabs(CRect(1, 24, 572, 43), nullptr, -302, 9, nullptr, nullptr, CPoint(1, 52),
                                CPoint(1, 71), edges);
    EXPECT_EQ(tabs.getTag(), -302);
    EXPECT_EQ(tabs.positions, 9);
    ASSERT_EQ(tabs.bounds.size(), 11u);
    EXPECT_EQ(std::vector<int32_t>(tabs.bounds.begin(), tabs.bounds.begin() + 10), edges);
    EXPECT_EQ(tabs.bounds[10], 0);
    EXPECT_EQ(tabs.bitmap_offsets[0], CPoint(1, 52));
    EXPECT_EQ(tabs.selected_offset, CPoint(1, 71));
    EXPECT_EQ(tabs.getValue(), 0.0f);
}

} // namespace
