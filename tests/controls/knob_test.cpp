// The knob: frames by probe, angles, the circular and linear drags, spring-back, the arrow keys
// and the strip of the custom panels.
#include "controls/knob.h"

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
using platform::gui::kShift;

constexpr int32_t tag = 4;

CVSTKnob* make_knob(const CRect& size, uint32_t style, CBitmap* strip = nullptr, int32_t frame_count = 64,
                    int32_t frame_height = 10, int32_t start = -120, int32_t end = 120,
                    CControlListener* listener = nullptr, CBitmap* alternate = nullptr) {
    return new CVSTKnob(size, listener, tag, frame_count, frame_height, 10.0f, 0.0f, strip, alternate, start,
                        end, CPoint(0, 0), false, style);
}

TEST(CVSTKnob, DrawsTheFrameOfItsValueFromTheStrip) {
    struct row {
        int32_t frame_count;
        int32_t frame_height;
        float value;
        bool highlighted;
        int64_t expected_frame; // -1: nothing drawn; -2: the alternate strip
    };
    const row rows[] = {
        {64, 10, 0.0f, false, 0},  {64, 10, 0.999f, false, 63}, {64, 10, 1.0f, false, 63},
        {64, 10, 0.5f, false, 32}, {64, 10, -2.0f, false, 0},   {64, 10, NAN, false, 0},
        {64, 10, 0.5f, true, -2},  {0, 10, 0.5f, false, -1},    {-3, 10, 0.5f, false, -1},
        {64, 0, 0.5f, false, -1},  {64, -10, 0.5f, false, -1},  {1, 10, 1.0f, false, 0},
    };
    for (const row& r : rows) {
        bench b;
        held<CBitmap> strip(gui_test::make_probe_bitmap(20, 640));
        held<CBitmap> alternate(make_solid_bitmap(20, 640, CColor{9, 9, 200, 255}));
        CVSTKnob* knob = b.add(make_knob(CRect(10, 10, 30, 20), 0, strip.get(), r.frame_count, r.frame_height,
                                         -120, 120, nullptr, alternate.get()));
        knob->setValue(r.value);
        if (r.highlighted) knob->setHighlight();
        const std::string what = "frames " + std::to_string(r.frame_count) + " x " +
                                 std::to_string(r.frame_height) + " value " + std::to_string(r.value);
        if (r.expected_frame == -1) {
            EXPECT_EQ(b.pixel(15, 12), frame_colour) << what;
        } else if (r.expected_frame == -2) {
            EXPECT_EQ(b.pixel(15, 12), (CColor{9, 9, 200, 255})) << what;
        } else {
            EXPECT_EQ(b.source_at(15, 12), CPoint(5, 2 + 10 * r.expected_frame)) << what;
        }
    }
}

TEST(CVSTKnob, FoldsItsAnglesAndKeepsTheEndPastTheStart) {
    struct row {
        int32_t start, end;
        int32_t expected_start, expected_end;
    };
    const row rows[] = {
        {240, 120, -120, 120},
        {0, 0, 0, 360},
        {-120, -150, -120, 210},
        {90, 90, 90, 450},
        {-180, 180, -180, 180},
        {181, -181, -179, 179},
        {900, -900, 180, 540},
        // The one pair that lands on the start again: a full turn rather than no travel.
        {180, -180, 180, 540},
    };
    for (const row& r : rows) {
        held<CVSTKnob> knob(make_knob(CRect(0, 0, 10, 10), 0, nullptr, 64, 10, r.start, r.end));
        EXPECT_EQ(knob->start_angle, r.expected_start) << r.start << ", " << r.end;
        EXPECT_EQ(knob->end_angle, r.expected_end) << r.start << ", " << r.end;
    }
}

// A press takes the pointer's angle whatever the knob showed: it is no pass through the dead
// zone, so a knob near one end pressed on the other half goes there, never to an end.
TEST(CVSTKnob, CircularPressTakesThePointersAngle) {
    // Knob (0, 0, 100, 100): centre (50, 50); start -120, end 120.
    struct row {
        const char* where;
        CPoint point;
        float drawn; // the last drawn value
        bool allow_wrap;
        float expected;
        bool reported;
    };
    const row rows[] = {
        {"above", {50, 10}, 0.3f, false, 0.5f, true},
        {"above", {50, 10}, 0.7f, false, 0.5f, true},
        {"right", {90, 50}, 0.5f, false, 0.875f, true},
        {"right, from a low drawn value", {90, 50}, 0.1f, false, 0.875f, true},
        {"right, from 0", {90, 50}, 0.0f, false, 0.875f, true},
        {"left", {10, 50}, 0.5f, false, 0.125f, true},
        {"left, from a high drawn value", {10, 50}, 0.9f, false, 0.125f, true},
        {"left, from 1", {10, 50}, 1.0f, false, 0.125f, true},
        // Straight below is the middle of the dead zone between 120 and 240 degrees: 0.
        {"below", {50, 90}, 0.1f, false, 0.0f, true},
        {"below, from a high drawn value", {50, 90}, 0.8f, false, 0.0f, true},
        {"below, wrap allowed", {50, 90}, 0.8f, true, 0.0f, true},
        // Elsewhere in the dead zone: the nearer end.
        {"below, right of the middle", {60, 90}, 0.1f, false, 1.0f, true},
        {"below, left of the middle", {40, 90}, 0.9f, false, 0.0f, true},
        {"below, right of the middle, wrap allowed", {60, 90}, 0.1f, true, 1.0f, true},
        {"the centre", {50, 50}, 0.1f, false, 0.0f, true},
        {"the centre, from a high drawn value", {50, 50}, 0.9f, false, 0.0f, true},
        {"the centre, already 0", {50, 50}, 0.0f, false, 0.0f, false},
        {"nearly 0.1 from 0.9", {10, 54}, 0.9f, false, 0.1012f, true},
        {"nearly 0.1 from 0.9, wrap allowed", {10, 54}, 0.9f, true, 0.1012f, true},
        {"where it stands: nothing told", {50, 10}, 0.5f, false, 0.5f, false},
    };
    for (const row& r : rows) {
        bench b;
        CVSTKnob* knob = b.add(make_knob(CRect(0, 0, 100, 100), 0, nullptr, 64, 10, -120, 120, &b.listener));
        knob->allow_wrap = r.allow_wrap;
        knob->setValue(r.drawn);
        knob->setDirty(false);
        b.driver.mouse_down(r.point.x, r.point.y);
        EXPECT_NEAR(knob->getValue(), r.expected, 0.0005) << r.where;
        EXPECT_FALSE(std::isnan(knob->getValue())) << r.where;
        const bool reported = log().size() > 1 && log()[1].rfind("valueChanged", 0) == 0;
        EXPECT_EQ(reported, r.reported) << r.where << ": " << joined(log());
        b.driver.mouse_up(r.point.x, r.point.y);
    }
}

// A circular drag faster than the knob is drawn, or whose knob the host or the idle pass set
// meanwhile: the guard and the report follow the drag's own course, so a turn across the top
// never jumps to an end and a return to the value last drawn is still told.
TEST(CVSTKnob, CircularDragFollowsItsOwnCourseBetweenDraws) {
    struct row {
        const char* what;
        float drawn;
        float set_during; // set and drawn between the moves, as an idle pass does (negative: none)
        std::vector<CPoint> path; // the press, then the moves
        std::vector<float> values;
    };
    // Start -120, end 120: above 0.5, right 0.875, upper left about 0.3125.
    const row rows[] = {
        {"over the top from the right, undrawn", 0.9f, -1.0f, {{90, 50}, {50, 10}, {22, 22}}, {0.875f, 0.5f, 0.3125f}},
        {"back to the value last drawn", 0.5f, -1.0f, {{50, 10}, {90, 50}, {50, 10}}, {0.5f, 0.875f, 0.5f}},
        {"the knob set low and drawn meanwhile", 0.875f, 0.0f, {{90, 50}, {78, 22}, {50, 10}}, {0.875f, 0.6875f, 0.5f}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        bench b;
        CVSTKnob* knob = b.add(make_knob(CRect(0, 0, 100, 100), 0, nullptr, 64, 10, -120, 120, &b.listener));
        knob->setValue(r.drawn);
        knob->setDirty(false);
        std::vector<float> told;
        for (std::size_t i = 0; i < r.path.size(); ++i) {
            log().clear();
            if (i == 0) {
                b.driver.mouse_down(r.path[i].x, r.path[i].y);
            } else {
                if (r.set_during >= 0.0f) {
                    knob->setValue(r.set_during);
                    knob->setDirty(false);
                }
                b.driver.mouse_move(r.path[i].x, r.path[i].y, kLButton);
            }
            EXPECT_NEAR(knob->getValue(), r.values[i], 0.0005) << "step " << i;
            bool reported = false;
            for (const std::string& line : log()) reported = reported || line.rfind("valueChanged", 0) == 0;
            EXPECT_TRUE(reported || (i == 0 && r.values[0] == r.drawn)) << "step " << i << ": " << joined(log());
        }
        b.driver.mouse_up(r.path.back().x, r.path.back().y);
    }
}

// A drag whose step passes the middle of the dead zone stops at the end it came from and holds
// it until the pointer is back at that end, or crosses back; every other step follows the
// pointer's angle, also a fast one over the top or one through the centre.
TEST(CVSTKnob, CircularDragAcrossTheDeadZoneHoldsTheEndItCameFrom) {
    // Knob (0, 0, 100, 100), start -120, end 120: right 0.875, above 0.5, left 0.125, upper
    // left 0.3125, upper right 0.6875; (78, 78) lies in the dead zone beside the end (1),
    // (22, 78) beside the start (0), (50, 90) on its middle.
    struct row {
        const char* what;
        float drawn;
        bool allow_wrap;
        std::vector<CPoint> path; // the press, then the moves
        std::vector<float> values;
    };
    const row rows[] = {
        {"clockwise over the bottom, round the top and back to the end", 0.5f, false,
         {{90, 50}, {78, 78}, {50, 90}, {22, 78}, {10, 50}, {50, 10}, {90, 50}, {78, 78}, {50, 10}},
         {0.875f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f}},
        {"clockwise over the bottom and back", 0.5f, false,
         {{90, 50}, {78, 78}, {50, 90}, {22, 78}, {50, 90}, {78, 78}, {90, 50}},
         {0.875f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.875f}},
        {"counter-clockwise over the bottom", 0.5f, false,
         {{10, 50}, {22, 78}, {50, 90}, {78, 78}, {90, 50}, {50, 10}, {22, 22}, {22, 78}, {10, 50}},
         {0.125f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.125f}},
        {"pressed left of a knob near its top, turned over the top", 0.9f, false,
         {{10, 50}, {22, 22}, {50, 10}, {78, 22}, {90, 50}},
         {0.125f, 0.3125f, 0.5f, 0.6875f, 0.875f}},
        {"pressed right of a knob near 0, turned over the top", 0.1f, false,
         {{90, 50}, {78, 22}, {50, 10}, {22, 22}, {10, 50}},
         {0.875f, 0.6875f, 0.5f, 0.3125f, 0.125f}},
        {"one fast step over the top", 0.1f, false, {{10, 50}, {78, 22}}, {0.125f, 0.6875f}},
        {"through the centre", 0.1f, false, {{90, 50}, {50, 50}, {10, 50}}, {0.875f, 0.875f, 0.125f}},
        {"over the bottom, wrap allowed", 0.5f, true,
         {{90, 50}, {78, 78}, {22, 78}, {10, 50}},
         {0.875f, 1.0f, 0.0f, 0.125f}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        bench b;
        CVSTKnob* knob = b.add(make_knob(CRect(0, 0, 100, 100), 0, nullptr, 64, 10, -120, 120, &b.listener));
        knob->allow_wrap = r.allow_wrap;
        knob->setValue(r.drawn);
        knob->setDirty(false);
        b.driver.mouse_down(r.path[0].x, r.path[0].y);
        EXPECT_NEAR(knob->getValue(), r.values[0], 0.0005) << "press";
        for (std::size_t i = 1; i < r.path.size(); ++i) {
            b.driver.mouse_move(r.path[i].x, r.path[i].y, kLButton);
            EXPECT_NEAR(knob->getValue(), r.values[i], 0.0005) << "move " << i;
        }
        b.driver.mouse_up(r.path.back().x, r.path.back().y);
    }
}

// A knob whose travel is a whole turn has no dead zone: the guard stands on the point straight
// below, where the ends meet, and holds the end until the pointer crosses back.
TEST(CVSTKnob, CircularDragOfAWholeTurnHoldsTheEndAcrossWhereTheEndsMeet) {
    bench b;
    CVSTKnob* knob = b.add(make_knob(CRect(0, 0, 100, 100), 0, nullptr, 64, 10, -180, 180, &b.listener));
    b.driver.mouse_down(90, 50);
    EXPECT_NEAR(knob->getValue(), 0.75f, 0.0005);
    const struct {
        CPoint to;
        float expected;
    } moves[] = {{{60, 90}, 0.9610f}, {{40, 90}, 1.0f}, {{10, 50}, 1.0f}, {{50, 10}, 1.0f},
                 {{40, 90}, 1.0f},    {{60, 90}, 0.9610f}};
    for (const auto& m : moves) {
        b.driver.mouse_move(m.to.x, m.to.y, kLButton);
        EXPECT_NEAR(knob->getValue(), m.expected, 0.0005) << m.to.x << ", " << m.to.y;
    }
    b.driver.mouse_up(60, 90);
}

TEST(CVSTKnob, LinearDragsFollowTheStyleBits) {
    // Knob (0, 0, 40, 100): 100 pixels high.
    struct row {
        const char* name;
        uint32_t style;
        float start_value;
        std::vector<CPoint> path;    // press, then moves (left button, Shift where y < 0 is given as -y)
        std::vector<bool> shift;     // per move
        std::vector<float> expected; // after the press, then after each move
    };
    const uint32_t relative = CVSTKnob::linear_drag;
    const uint32_t jump = style::jump_to_click;
    const row rows[] = {
        {"bit 22 starts from the current value",
         relative,
         0.3f,
         {{20, 50}, {20, 40}, {20, 70}},
         {false, false},
         {0.3f, 0.4f, 0.1f}},
        {"bit 26 jumps to the pointer's height", jump, 0.3f, {{20, 20}, {20, 30}}, {false}, {0.8f, 0.7f}},
        {"bits 5 and 6: down raises",
         relative | 0x60,
         0.3f,
         {{20, 50}, {20, 60}, {20, 30}},
         {false, false},
         {0.3f, 0.4f, 0.1f}},
        {"30 px with Shift as far as 1 px without",
         relative,
         0.5f,
         {{20, 50}, {20, 20}, {20, 19}},
         {true, false},
         {0.5f, 0.51f, 0.81f}},
        {"Shift restarts its segment at the value",
         relative,
         0.5f,
         {{20, 50}, {20, 20}, {20, 50}, {20, 20}},
         {true, false, true},
         {0.5f, 0.51f, 0.5f, 0.51f}},
        {"a move at the same height does nothing",
         relative,
         0.3f,
         {{20, 50}, {25, 50}},
         {false},
         {0.3f, 0.3f}},
    };
    for (const row& r : rows) {
        bench b;
        CVSTKnob* knob =
            b.add(make_knob(CRect(0, 0, 40, 100), r.style, nullptr, 64, 10, -120, 120, &b.listener));
        knob->setValue(r.start_value);
        b.driver.mouse_down(r.path[0].x, r.path[0].y);
        EXPECT_NEAR(knob->getValue(), r.expected[0], 1e-5) << r.name << " press";
        for (size_t i = 1; i < r.path.size(); ++i) {
            b.driver.mouse_move(r.path[i].x, r.path[i].y, kLButton | (r.shift[i - 1] ? kShift : 0));
            EXPECT_NEAR(knob->getValue(), r.expected[i], 1e-5) << r.name << " move " << i;
        }
        b.driver.mouse_up(r.path.back().x, r.path.back().y);
    }
}

TEST(CVSTKnob, ZeroHeightLinearDragLeavesTheValue) {
    bench b;
    CVSTKnob* knob = b.add(make_knob(CRect(0, 10, 40, 10), style::jump_to_click));
    knob->setValue(0.4f);
    b.driver.drag({{20, 10}, {20, 5}, {20, 30}});
    EXPECT_EQ(knob->getValue(), 0.4f);
}

TEST(CVSTKnob, SpringBackReturnsToTheDefaultAndTakesNoArrowKeys) {
    bench b;
    CVSTKnob* knob =
        b.add(make_knob(CRect(0, 0, 100, 100), style::spring_back, nullptr, 64, 10, -120, 120, &b.listener));
    knob->setDefaultValue(0.25f);
    knob->setValue(0.25f);
    knob->setDirty(false);
    b.driver.mouse_down(50, 10);
    EXPECT_EQ(control_tracking, 1);
    b.driver.mouse_up(50, 10);
    EXPECT_EQ(knob->getValue(), 0.25f);
    EXPECT_EQ(joined(log()),
              "beginEdit tag=4, valueChanged tag=4 v=0.5, valueChanged tag=4 v=0.25, endEdit tag=4");
    log().clear();
    for (uint8_t key : {VKEY_LEFT, VKEY_UP, VKEY_RIGHT, VKEY_DOWN})
        EXPECT_EQ(b.arrow(key), -1);
    EXPECT_EQ(knob->getValue(), 0.25f);
    EXPECT_TRUE(log().empty()) << joined(log());
}

TEST(CVSTKnob, ArrowKeysStepOnceUpAndDownTwiceSideways) {
    struct row {
        uint8_t key;
        float expected;
    };
    const row rows[] = {{VKEY_LEFT, 0.3f}, {VKEY_DOWN, 0.4f}, {VKEY_RIGHT, 0.7f}, {VKEY_UP, 0.6f}};
    for (const row& r : rows) {
        bench b;
        // A relative knob: the press that makes it the arrow keys' target moves nothing.
        CVSTKnob* knob = b.add(
            make_knob(CRect(0, 0, 40, 100), CVSTKnob::linear_drag, nullptr, 64, 10, -120, 120, &b.listener));
        knob->setValue(0.5f);
        b.driver.click(20, 50);
        knob->setDirty(false);
        log().clear();
        EXPECT_EQ(b.arrow(r.key), 1);
        EXPECT_NEAR(knob->getValue(), r.expected, 1e-6) << int(r.key);
        EXPECT_EQ(log().size(), 1u) << joined(log());
    }
}

TEST(CVSTKnob, CommandClickResetsToTheDefault) {
    struct row {
        const char* name;
        int32_t buttons;
        uint32_t style;
        float value;
        float expected;
        bool reported;
    };
    const uint32_t relative = CVSTKnob::linear_drag;
    const row rows[] = {
        {"resets and reports", kLButton | kCommand, relative, 0.7f, 0.2f, true},
        {"at the default: no report", kLButton | kCommand, relative, 0.2f, 0.2f, false},
        {"bit 18: a plain (relative) drag", kLButton | kCommand, relative | style::no_default_click, 0.7f,
         0.7f, false},
        {"with Shift: no reset", kLButton | kCommand | kShift, relative, 0.7f, 0.7f, false},
    };
    for (const row& r : rows) {
        bench b;
        CVSTKnob* knob =
            b.add(make_knob(CRect(0, 0, 40, 100), r.style, nullptr, 64, 10, -120, 120, &b.listener));
        knob->setDefaultValue(0.2f);
        knob->setValue(r.value);
        knob->setDirty(false);
        b.driver.mouse_down(20, 50, r.buttons);
        b.driver.mouse_up(20, 50, r.buttons);
        EXPECT_FLOAT_EQ(knob->getValue(), r.expected) << r.name;
        EXPECT_EQ(joined(log()).find("valueChanged") != std::string::npos, r.reported)
            << r.name << ": " << joined(log());
    }
}

TEST(CVSTKnob, SetStripKeepsTheBitmapItAlreadyHolds) {
    held<CBitmap> strip(gui_test::make_probe_bitmap(20, 100));
    held<CVSTKnob> knob(make_knob(CRect(0, 0, 20, 10), 0, strip.get()));
    EXPECT_EQ(strip->getNbReference(), 2);
    knob->set_strip(strip.get(), 20, 5);
    EXPECT_EQ(strip->getNbReference(), 2);
    EXPECT_EQ(knob->frame_height, 20);
    EXPECT_EQ(knob->frame_count, 5);
    // Without a bitmap the strip goes and the frames stay.
    knob->set_strip(nullptr, 7, 7);
    EXPECT_EQ(strip->getNbReference(), 1);
    EXPECT_EQ(knob->getBackground(), nullptr);
    EXPECT_EQ(knob->frame_height, 20);
}

} // namespace
