// The x/y pads: the mouse mapping and its reports, command-click, an axis without travel, the
// handle by probe, and the trapezoid against the plain pad.
#include "controls/xy_pad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bitmap_control_bench.h"

namespace {

using namespace VST::Controls;
using namespace control_bench;
using platform::gui::kCommand;
using platform::gui::kLButton;

constexpr int32_t pad_tag = 1;
constexpr int32_t x_tag = 2;
constexpr int32_t y_tag = 3;

struct pad_setup {
    CRect size{20, 30, 150, 100};
    int32_t x_min = 0, x_max = 100, y_min = 0, y_max = 50;
    uint32_t style = 0;
    CBitmap* background = nullptr;
    CBitmap* handle = nullptr;
    bool trapezoid = false;
    int32_t a = 0, b = 0, c = 0, d = 0;
};

// The pad and its two slaves, all in the bench's frame.
struct pad_on_bench {
    CVST2DControl* pad;
    CVSTSlaveControl* x;
    CVSTSlaveControl* y;
};

pad_on_bench add_pad(bench& b, const pad_setup& s) {
    CVST2DControl* pad =
        s.trapezoid
            ? new trapez_2d_control(s.size, &b.listener, pad_tag, s.background, nullptr, s.handle, nullptr, s.y_min,
                                    s.y_max, s.x_min, s.x_max, false, false, s.style, 128, CPoint(), CPoint(), 10,
                                    10, s.a, s.b, s.c, s.d)
            : new CVST2DControl(s.size, &b.listener, pad_tag, s.background, nullptr, s.handle, nullptr, s.y_min,
                                s.y_max, s.x_min, s.x_max, false, false, s.style, 128, CPoint(), CPoint(), 10, 10);
    b.add(pad);
    auto* x = b.add(new CVSTSlaveControl(s.size, &b.listener, x_tag, pad));
    auto* y = b.add(new CVSTSlaveControl(s.size, &b.listener, y_tag, pad));
    return {pad, x, y};
}

TEST(CVST2DControl, MapsTheMouseToTheHandlesCentre) {
    // Pad at (20, 30): x travel 0..100, y travel 0..50, a 10 x 10 handle. Pressed inside at
    // `press`, then moved to `at` (both from the pad's top-left).
    struct row {
        const char* name;
        uint32_t style;
        CPoint press, at;
        float x, y;
    };
    const row rows[] = {
        {"left + 5 is the left end", 0, {5, 5}, {5, 5}, 0.0f, 0.0f},
        {"left + 105 is the right end", 0, {105, 55}, {105, 55}, 1.0f, 1.0f},
        {"beyond stays at the end", 0, {55, 30}, {200, 140}, 1.0f, 1.0f},
        {"before the start stays at 0", 0, {55, 30}, {-15, -20}, 0.0f, 0.0f},
        {"the middle", 0, {55, 30}, {55, 30}, 0.5f, 0.5f},
        {"bit 4 inverts x", style::invert_x, {55, 30}, {30, 15}, 0.75f, 0.2f},
        {"bit 6 inverts y", style::invert_y, {55, 30}, {30, 15}, 0.25f, 0.8f},
        {"both", style::invert_x | style::invert_y, {5, 5}, {5, 5}, 1.0f, 1.0f},
    };
    for (const row& r : rows) {
        bench b;
        const pad_on_bench p = add_pad(b, {.style = r.style});
        p.x->setValue(0.3f);
        p.y->setValue(0.3f);
        b.driver.mouse_down(20 + r.press.x, 30 + r.press.y);
        b.driver.mouse_move(20 + r.at.x, 30 + r.at.y, kLButton);
        EXPECT_FLOAT_EQ(p.x->getValue(), r.x) << r.name;
        EXPECT_FLOAT_EQ(p.y->getValue(), r.y) << r.name;
        b.driver.mouse_up(20 + r.at.x, 30 + r.at.y);
    }
}

TEST(CVST2DControl, ReportsEachAxisThatMovedAndFramesTheDrag) {
    bench b;
    const pad_on_bench p = add_pad(b, {});
    b.driver.mouse_down(75, 60, kLButton);
    b.driver.mouse_move(75, 40, kLButton); // y only
    b.driver.mouse_move(85, 40, kLButton); // x only
    b.driver.mouse_move(85, 40, kLButton); // nothing moved
    b.driver.mouse_move(95, 50, 0);        // no button: not a drag
    b.driver.mouse_up(85, 40, kLButton);
    EXPECT_EQ(joined(log()), "beginEdit tag=1, valueChanged tag=2 v=0.5, valueChanged tag=3 v=0.5, "
                             "valueChanged tag=3 v=0.1, valueChanged tag=2 v=0.6, endEdit tag=1")
        << joined(log());
    EXPECT_FLOAT_EQ(p.x->getValue(), 0.6f);
    EXPECT_FLOAT_EQ(p.y->getValue(), 0.1f);
}

TEST(CVST2DControl, PressAtTheFramesEdgeStillMovesBothAxes) {
    // The first move compares with (0, 0): a press in column 0 must not be taken for no move.
    bench b;
    const pad_on_bench p = add_pad(b, {.size = CRect(0, 0, 130, 70), .x_min = -5, .x_max = 95});
    p.x->setValue(0.7f);
    p.y->setValue(0.7f);
    b.driver.mouse_down(0, 0);
    EXPECT_FLOAT_EQ(p.x->getValue(), 0.0f);
    EXPECT_FLOAT_EQ(p.y->getValue(), 0.0f);
    b.driver.mouse_up(0, 0);
}

TEST(CVST2DControl, CommandClickResetsAndReportsOnlyTheAxesThatDiffer) {
    bench b;
    const pad_on_bench p = add_pad(b, {});
    p.x->setDefaultValue(0.5f);
    p.y->setDefaultValue(0.25f);
    p.x->setValue(0.5f);
    p.y->setValue(0.9f);
    b.driver.click(75, 60, kLButton | kCommand);
    EXPECT_EQ(joined(log()), "valueChanged tag=3 v=0.25");
    EXPECT_FLOAT_EQ(p.y->getValue(), 0.25f);
    EXPECT_EQ(control_tracking, 0);
    log().clear();
    b.driver.advance_ms(1000); // not a double click
    b.driver.click(75, 60, kLButton | kCommand);
    EXPECT_TRUE(log().empty()) << joined(log());
}

// A pad whose second axis has no member yet moves and reports x alone; once a control is linked
// it is the second axis, reported after the slave and reset with it by the command-click.
TEST(CVST2DControl, ASecondAxisWithoutAMemberIsNeverTouched) {
    bench b;
    auto* pad = new CVST2DControl(CRect(20, 30, 150, 100), &b.listener, pad_tag, nullptr, nullptr, nullptr, nullptr,
                                  0, 50, 0, 100, false, false, style::invert_y, 128, CPoint(), CPoint(), 10, 10);
    b.add(pad);
    auto* x = b.add(new CVSTSlaveControl(CRect(), &b.listener, x_tag, pad));
    b.driver.drag({{75, 60}, {95, 40}});
    EXPECT_EQ(pad->member_count(), 1u);
    EXPECT_EQ(pad->member(1), nullptr);
    EXPECT_FLOAT_EQ(x->getValue(), 0.7f);
    EXPECT_EQ(joined(log()).find("tag=3"), std::string::npos) << joined(log());
    log().clear();

    auto* y = b.add(new CVSTControl(CRect(200, 0, 210, 10), &b.listener, y_tag));
    pad->link_control(y);
    b.driver.advance_ms(1000);
    b.driver.drag({{25, 35}, {25, 85}});
    // Bit 6 turns y over: the top is 1, the bottom 0.
    EXPECT_EQ(joined(log()), "beginEdit tag=1, valueChanged tag=2 v=0, valueChanged tag=3 v=1, "
                             "valueChanged tag=3 v=0, endEdit tag=1")
        << joined(log());
    EXPECT_EQ(pad->handle_rect(), CRect(20, 80, 30, 90));
    log().clear();
    x->setDefaultValue(0.0f);
    y->setDefaultValue(0.5f);
    b.driver.advance_ms(1000);
    b.driver.click(75, 60, kLButton | kCommand);
    EXPECT_EQ(joined(log()), "valueChanged tag=3 v=0.5");
}

TEST(CVST2DControl, AnAxisWithoutTravelKeepsItsValue) {
    struct row {
        const char* name;
        int32_t x_min, x_max, y_min, y_max;
        bool x_moves, y_moves;
    };
    const row rows[] = {
        {"no x travel", 40, 40, 0, 50, false, true},
        {"no y travel", 0, 100, 20, 20, true, false},
        {"neither", 7, 7, -3, -3, false, false},
    };
    for (const row& r : rows) {
        bench b;
        const pad_on_bench p = add_pad(b, {.x_min = r.x_min, .x_max = r.x_max, .y_min = r.y_min, .y_max = r.y_max});
        p.x->setValue(0.3f);
        p.y->setValue(0.3f);
        b.driver.drag({{20 + 90, 30 + 45}, {20 + 95, 30 + 50}});
        EXPECT_EQ(p.x->getValue() != 0.3f, r.x_moves) << r.name;
        EXPECT_EQ(p.y->getValue() != 0.3f, r.y_moves) << r.name;
        EXPECT_FALSE(std::isnan(p.x->getValue()) || std::isnan(p.y->getValue())) << r.name;
        const bool x_reported = joined(log()).find("tag=2") != std::string::npos;
        EXPECT_EQ(x_reported, r.x_moves) << r.name << ": " << joined(log());
    }
}

TEST(CVST2DControl, DisabledOrMouseOffTakesNoDrag) {
    for (const bool mouse_off : {false, true}) {
        bench b;
        const pad_on_bench p = add_pad(b, {});
        p.x->setValue(0.3f);
        if (mouse_off)
            p.pad->setMouseEnabled(false);
        else
            p.pad->enabled = false;
        b.driver.drag({{75, 60}, {100, 70}});
        EXPECT_FLOAT_EQ(p.x->getValue(), 0.3f) << mouse_off;
        EXPECT_TRUE(log().empty()) << joined(log());
    }
}

TEST(CVST2DControl, DrawsTheHandleWhereTheSlavesPutIt) {
    struct row {
        uint32_t style;
        float x, y;
        bool enabled;
        CPoint handle; // top-left on the frame; (-1, -1) for no handle
    };
    const row rows[] = {
        {0, 0.0f, 0.0f, true, {20, 30}},
        {0, 1.0f, 1.0f, true, {120, 80}},
        {0, 0.5f, 0.25f, true, {70, 43}}, // 12.5 rounds up
        {0, 1.7f, NAN, true, {120, 30}},  // limited to 0..1, NaN as 0
        {style::invert_x | style::invert_y, 0.25f, 0.2f, true, {95, 70}},
        {0, 0.5f, 0.5f, false, {-1, -1}},
    };
    for (const row& r : rows) {
        bench b;
        held<CBitmap> background(make_solid_bitmap(130, 70, CColor{10, 20, 30, 255}));
        held<CBitmap> handle(gui_test::make_probe_bitmap(10, 10));
        const pad_on_bench p = add_pad(b, {.style = r.style, .background = background.get(), .handle = handle.get()});
        p.x->setValue(r.x);
        p.y->setValue(r.y);
        p.pad->enabled = r.enabled;
        const std::string what = std::to_string(r.x) + ", " + std::to_string(r.y);
        if (r.handle.x < 0) {
            EXPECT_EQ(b.pixel(75, 60), (CColor{10, 20, 30, 255})) << what;
            continue;
        }
        EXPECT_EQ(b.source_at(r.handle.x, r.handle.y), CPoint(0, 0)) << what;
        EXPECT_EQ(b.source_at(r.handle.x + 9, r.handle.y + 9), CPoint(9, 9)) << what;
        if (r.handle.x > 20) {
            EXPECT_EQ(b.pixel(r.handle.x - 1, r.handle.y), (CColor{10, 20, 30, 255})) << what;
        }
        // (A NaN never equals the value last drawn: that slave stays dirty.)
        if (!std::isnan(r.y)) {
            EXPECT_FALSE(p.pad->isDirty()) << what;
        }
    }
}

TEST(CVST2DControl, ASlaveMovedElsewhereMakesThePadRedraw) {
    bench b;
    held<CBitmap> handle(gui_test::make_probe_bitmap(10, 10));
    const pad_on_bench p = add_pad(b, {.handle = handle.get()});
    b.driver.render();
    EXPECT_FALSE(p.pad->isDirty());
    p.y->setValue(1.0f);
    EXPECT_TRUE(p.pad->isDirty());
    b.driver.idle();
    EXPECT_FALSE(p.pad->isDirty());
    EXPECT_EQ(b.driver.source_at(20, 80), CPoint(0, 0));
}

// A control of the tree linked after the slave is the pad's second axis: the drag moves and
// reports it, its own change redraws the pad, and the pad holds it until the pad goes.
TEST(CVST2DControl, ALinkedControlIsTheAxisAfterTheSlaves) {
    bench b;
    CVST2DControl* pad = b.add(new CVST2DControl(CRect(20, 30, 150, 100), &b.listener, pad_tag, nullptr, nullptr,
                                                 nullptr, nullptr, 0, 50, 0, 100, false, false, 0, 128, CPoint(),
                                                 CPoint(), 10, 10));
    auto* x = b.add(new CVSTSlaveControl(CRect(), &b.listener, x_tag, pad));
    auto* y = b.add(new CVSTControl(CRect(200, 150, 250, 170), &b.listener, y_tag));
    pad->link_control(nullptr);
    pad->link_control(y);
    EXPECT_EQ(pad->member_count(), 2u);
    EXPECT_EQ(pad->member(0), x);
    EXPECT_EQ(pad->member(1), y);
    EXPECT_EQ(pad->member(2), nullptr);

    b.driver.mouse_down(20 + 105, 30 + 55);
    b.driver.mouse_up(20 + 105, 30 + 55);
    EXPECT_EQ(x->getValue(), 1.0f);
    EXPECT_EQ(y->getValue(), 1.0f);
    EXPECT_NE(joined(log()).find("valueChanged tag=3 v=1"), std::string::npos) << joined(log());

    b.driver.render();
    EXPECT_FALSE(pad->isDirty());
    y->setValue(0.25f);
    EXPECT_TRUE(pad->isDirty());
    b.driver.render();
    EXPECT_FALSE(pad->isDirty());

    // Out of the tree the linked control lives on in the pad, which still reads it.
    b.frame->removeView(y);
    EXPECT_EQ(pad->member(1)->getValue(), 0.25f);
}

TEST(trapez_2d_control, AtFullYDrawsExactlyLikeThePlainPad) {
    held<CBitmap> background(gui_test::make_probe_bitmap(130, 70));
    held<CBitmap> handle(make_solid_bitmap(10, 10, CColor{250, 200, 0, 255}));
    for (const float x : {0.0f, 0.37f, 0.5f, 1.0f}) {
        for (const uint32_t style : {0u, uint32_t(style::invert_x)}) {
            bench b;
            const pad_on_bench plain = add_pad(b, {.size = CRect(0, 0, 130, 70), .x_min = 10, .x_max = 110,
                                                   .style = style, .background = background.get(),
                                                   .handle = handle.get()});
            const pad_on_bench trapez = add_pad(b, {.size = CRect(150, 0, 280, 70), .x_min = 10, .x_max = 110,
                                                    .style = style, .background = background.get(),
                                                    .handle = handle.get(), .trapezoid = true,
                                                    .a = 5, .b = 90, .c = 25, .d = 60});
            for (const pad_on_bench& p : {plain, trapez}) {
                p.x->setValue(x);
                p.y->setValue(1.0f);
            }
            b.driver.render();
            int differing = 0;
            for (CCoord py = 0; py < 70; ++py)
                for (CCoord px = 0; px < 130; ++px)
                    differing += !(b.driver.pixel(px, py) == b.driver.pixel(px + 150, py));
            EXPECT_EQ(differing, 0) << "x " << x << " style " << style;
        }
    }
}

TEST(trapez_2d_control, TheTravelWidensAsYFalls) {
    // c - a = 20 widens the left end, b - d = 30 the right one; x travel 30..130.
    struct row {
        float x, y;
        uint32_t style;
        CPoint handle; // top-left within the control
    };
    const row rows[] = {
        {0.0f, 0.0f, 0, {10, 0}},      // left end moved left by 20
        {1.0f, 0.0f, 0, {160, 0}},     // right end moved right by 30
        {0.0f, 0.5f, 0, {20, 25}},     // half of each
        {1.0f, 0.5f, 0, {145, 25}},
        {0.5f, 0.0f, 0, {85, 0}},      // 10 + floor(150 x 0.5 + 0.5)
        {1.0f, 1.0f, 0, {130, 50}},    // the plain travel
        // Bit 6 moves the handle down but the width follows the raw y.
        {0.0f, 0.0f, style::invert_y, {10, 50}},
        {0.0f, 0.0f, style::invert_x, {160, 0}},
    };
    held<CBitmap> handle(gui_test::make_probe_bitmap(10, 10));
    for (const row& r : rows) {
        bench b;
        const pad_on_bench p = add_pad(b, {.size = CRect(0, 0, 200, 60), .x_min = 30, .x_max = 130, .y_min = 0,
                                           .y_max = 50, .style = r.style, .handle = handle.get(),
                                           .trapezoid = true, .a = 10, .b = 70, .c = 30, .d = 40});
        p.x->setValue(r.x);
        p.y->setValue(r.y);
        const std::string what = std::to_string(r.x) + ", " + std::to_string(r.y) + " style " + std::to_string(r.style);
        EXPECT_EQ(b.source_at(r.handle.x, r.handle.y), CPoint(0, 0)) << what;
        EXPECT_EQ(b.source_at(r.handle.x + 9, r.handle.y + 9), CPoint(9, 9)) << what;
        // Outside the handle the offscreen's black shows (no background).
        EXPECT_EQ(b.pixel(r.handle.x + 10, r.handle.y), (CColor{0, 0, 0, 255})) << what;
    }
}

TEST(trapez_2d_control, MovesMapLikeThePlainPadAndLeaveNoTrail) {
    bench b;
    held<CBitmap> handle(make_solid_bitmap(10, 10, CColor{250, 200, 0, 255}));
    const pad_on_bench p = add_pad(b, {.size = CRect(0, 0, 200, 60), .x_min = 30, .x_max = 130,
                                       .handle = handle.get(), .trapezoid = true, .a = 10, .b = 70, .c = 30,
                                       .d = 40});
    b.driver.render();
    b.driver.mouse_down(85, 30);
    EXPECT_FLOAT_EQ(p.x->getValue(), 0.5f);
    EXPECT_FLOAT_EQ(p.y->getValue(), 0.5f);
    b.driver.idle();
    EXPECT_EQ(b.driver.pixel(88, 28), (CColor{250, 200, 0, 255}));
    b.driver.mouse_move(35, 5, kLButton);
    b.driver.mouse_up(35, 5);
    EXPECT_EQ(joined(log()), "beginEdit tag=1, valueChanged tag=2 v=0.5, valueChanged tag=3 v=0.5, "
                             "valueChanged tag=2 v=0, valueChanged tag=3 v=0, endEdit tag=1");
    // The slaves' change alone redraws the pad; the old handle is gone from the kept offscreen.
    b.driver.idle();
    EXPECT_EQ(b.driver.pixel(10, 0), (CColor{250, 200, 0, 255}));
    EXPECT_EQ(b.driver.pixel(88, 28), (CColor{0, 0, 0, 255}));
}

} // namespace
