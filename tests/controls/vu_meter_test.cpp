// The level meter, the draggable bar and the mixer meter: lit segments by probe in the four
// orientations, the complement and no-bitmap bits, the drift on the fake clock, values posted
// from another thread, dragging, the reset click and the on/off click.
#include "controls/vu_meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>

#include "bitmap_control_bench.h"

namespace {

using namespace VST::Controls;
using namespace control_bench;
using platform::gui::kCommand;
using platform::gui::kLButton;
using platform::gui::kShift;

constexpr int32_t tag = -334;
// The probe meter bitmap: the unlit image at the top, the lit image 100 rows lower.
constexpr int32_t lit_offset = 100;
const CRect across(10, 10, 110, 20);  // 100 x 10
const CRect upright(10, 10, 20, 110); // 10 x 100

template <class Meter = vu_meter>
Meter* make_meter(CBitmap* bitmap, const CRect& size, uint32_t style, int32_t segment = 3,
                  CControlListener* listener = nullptr) {
    return new Meter(size, tag, bitmap, CPoint(0, 0), lit_offset, 1.0f, 0.0f, segment, style, listener);
}

// Along the meter's axis, which pixels show the lit image; -1 marks a pixel whose source does
// not lie where its position says (a wrong source offset), -2 one the meter left undrawn.
std::string lit_map(bench& b, const CRect& size, bool horizontal) {
    b.driver.render();
    std::string map;
    const int64_t length = horizontal ? size.width() : size.height();
    for (int64_t i = 0; i < length; ++i) {
        const int64_t x = horizontal ? size.left + i : size.left + 4;
        const int64_t y = horizontal ? size.top + 4 : size.top + i;
        if (b.driver.pixel(x, y) == frame_colour) return "undrawn";
        const CPoint s = b.driver.source_at(x, y);
        const bool lit = s.y >= lit_offset;
        if (s.x != x - size.left || s.y % lit_offset != y - size.top) return "bad source at " + std::to_string(i);
        map += lit ? '#' : '.';
    }
    return map;
}

// The map that lights [from, to) of a length-pixel bar.
std::string lit_range(int64_t length, int64_t from, int64_t to) {
    std::string map;
    for (int64_t i = 0; i < length; ++i) map += (i >= from && i < to) ? '#' : '.';
    return map;
}

TEST(VuMeter, LightsWholeSegmentsFromTheNamedEdge) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct row {
        const char* name;
        uint32_t style;
        int32_t segment;
        float value;
        int64_t from, to; // the lit pixels along the axis, or from = -1 for "undrawn"
    };
    const row rows[] = {
        {"from the left, 0.5: 16 of 33 segments", 0x1, 3, 0.5f, 0, 48},
        {"from the left, 1: 99 pixels, never the last", 0x1, 3, 1.0f, 0, 99},
        {"from the left, 0", 0x1, 3, 0.0f, 0, 0},
        {"from the right", 0x11, 3, 0.5f, 52, 100},
        {"from the bottom", 0x0, 3, 0.5f, 52, 100},
        {"from the top", 0x40, 3, 0.5f, 0, 48},
        {"complement at the maximum: nothing lit", 0x10001, 3, 1.0f, 0, 0},
        {"complement of 0.25 lights 0.75", 0x10001, 3, 0.25f, 0, 72},
        {"above the range: bounced to 1", 0x1, 3, 2.0f, 0, 99},
        {"NaN draws as 0", 0x1, 3, nan, 0, 0},
        {"no bitmap bit", 0x20001, 3, 0.5f, -1, 0},
        {"segment size 0 draws no bitmap", 0x1, 0, 0.5f, -1, 0},
        {"segment size -3 draws no bitmap", 0x1, -3, 0.5f, -1, 0},
    };
    for (const row& r : rows) {
        bench b;
        held<CBitmap> bitmap(gui_test::make_probe_bitmap(200, 220));
        const bool horizontal = r.style & 0x1;
        const CRect size = horizontal ? across : upright;
        vu_meter* m = b.add(make_meter(bitmap.get(), size, r.style, r.segment));
        m->setValue(r.value);
        EXPECT_EQ(lit_map(b, size, horizontal), r.from < 0 ? "undrawn" : lit_range(100, r.from, r.to)) << r.name;
        EXPECT_FALSE(m->isDirty()) << r.name;
    }
}

TEST(VuMeter, WithoutABitmapDrawsNothing) {
    bench b;
    vu_meter* m = b.add(make_meter(nullptr, across, 0x1));
    m->setValue(0.5f);
    EXPECT_EQ(b.pixel(20, 14), frame_colour);
}

TEST(VuMeter, DriftOnTheFakeClock) {
    struct step {
        int32_t at_ms;     // since the meter was made
        float set = -1.0f; // a value set before the update pass, when not negative
        float expected;
    };
    struct row {
        const char* name;
        int32_t start_ticks;
        uint32_t style;
        std::vector<step> steps;
    };
    const row rows[] = {
        {"no drift before 200 ms after the set, then 0.0005 per ms",
         100000,
         0x1,
         {{0, 1.0f, 1.0f}, {100, -1, 1.0f}, {200, -1, 1.0f}, {300, -1, 0.95f}, {400, -1, 0.90f}}},
        {"upwards with the drift-up bit", 100000, 0x1 | 0x02000000, {{0, 0.5f, 0.5f}, {300, -1, 0.65f}}},
        {"clamped at the end", 100000, 0x1, {{0, 0.1f, 0.1f}, {100, -1, 0.1f}, {1100, -1, 0.0f}}},
        {"a value set after a long 0 loses the whole silent time",
         100000,
         0x1,
         {{0, 0.0f, 0.0f}, {1000, -1, 0.0f}, {1000, 1.0f, 0.5f}}},
        {"across the 32-bit wrap of the clock",
         std::numeric_limits<int32_t>::max() - 150,
         0x1,
         {{0, 1.0f, 1.0f}, {100, -1, 1.0f}, {200, -1, 1.0f}, {300, -1, 0.95f}}},
    };
    for (const row& r : rows) {
        bench b(r.start_ticks);
        held<CBitmap> bitmap(gui_test::make_probe_bitmap(200, 220));
        vu_meter* m = b.add(make_meter(bitmap.get(), across, r.style));
        m->remember();
        held<vu_meter> keep(m);
        int32_t elapsed = 0;
        for (const step& s : r.steps) {
            b.driver.advance_ms(s.at_ms - elapsed);
            elapsed = s.at_ms;
            if (s.set >= 0.0f) m->setValue(s.set);
            b.driver.idle();
            EXPECT_NEAR(m->getValue(), s.expected, 1e-5) << r.name << " at " << s.at_ms;
        }
    }
}

TEST(VuMeter, AtZeroTheDriftDoesNotRenewItsTime) {
    bench b;
    held<CBitmap> bitmap(gui_test::make_probe_bitmap(200, 220));
    vu_meter* m = b.add(make_meter(bitmap.get(), across, 0x1));
    const int32_t made = m->last_update_ms;
    m->setValue(0.0f);
    b.driver.advance_ms(700);
    b.driver.idle();
    EXPECT_EQ(m->last_update_ms, made);
    EXPECT_EQ(m->getValue(), 0.0f);
}

TEST(VuMeter, AValueFromAnotherThreadIsOnlyStoredUntilTheGuiTakesIt) {
    bench b;
    held<CBitmap> bitmap(gui_test::make_probe_bitmap(200, 220));
    vu_meter* m = b.add(make_meter(bitmap.get(), across, 0x1));
    b.driver.render();
    b.driver.advance_ms(50);
    b.driver.idle(); // last_update_ms moves on; the value stays 0
    const int32_t set_before = m->last_set_ms, update_before = m->last_update_ms;
    ASSERT_FALSE(m->isDirty());

    std::thread host([m] {
        for (int i = 1; i <= 100; ++i) m->setValue(float(i) / 200.0f);
    });
    host.join();
    // Stored and seen, but none of the GUI's fields touched.
    EXPECT_EQ(m->getValue(), 0.5f);
    EXPECT_TRUE(m->isDirty());
    EXPECT_EQ(m->last_set_ms, set_before);
    // The update pass takes it: the drift then counts from the pass before.
    b.driver.idle();
    EXPECT_EQ(m->last_set_ms, update_before);
    EXPECT_EQ(lit_map(b, across, true), lit_range(100, 0, 48));
}

TEST(VuMeter, TaperAppliesToTheStoredValue) {
    bench b;
    held<CBitmap> bitmap(gui_test::make_probe_bitmap(200, 220));
    vu_meter* m = b.add(make_meter(bitmap.get(), across, 0x1));
    m->taper = 2.0;
    m->setValue(0.5f);
    EXPECT_NEAR(m->getValue(), 0.5f, 1e-6);
    // 0.25 of 33 segments: 8 segments.
    EXPECT_EQ(lit_map(b, across, true), lit_range(100, 0, 24));
}

// ---- vu_meter_edit ---------------------------------------------------------------------------

TEST(VuMeterEdit, FollowsTheMouseContinuously) {
    struct row {
        const char* name;
        uint32_t style;
        CRect size;
        std::vector<CPoint> path;
        float expected;
        int reports;
    };
    const row rows[] = {
        {"to the left edge", 0x1, across, {{60, 14}, {10, 14}}, 0.0f, 2},
        {"to the right edge", 0x1, across, {{60, 14}, {110, 14}}, 1.0f, 2},
        {"past the right edge: clamped", 0x1, across, {{60, 14}, {200, 14}}, 1.0f, 2},
        {"continuous, not snapped to segments", 0x1, across, {{10, 14}, {47, 14}}, 0.37f, 2},
        {"a vertical-only move changes nothing", 0x1, across, {{60, 14}, {60, 18}, {60, 11}}, 0.5f, 1},
        {"vertical: from the bottom", 0x0, upright, {{14, 60}, {14, 85}}, 0.25f, 2},
        {"vertical: a sideways move changes nothing", 0x0, upright, {{14, 60}, {18, 60}}, 0.5f, 1},
        {"zero width does not move", 0x1, CRect(10, 10, 10, 20), {{10, 14}, {10, 14}}, 0.3f, 0},
    };
    for (const row& r : rows) {
        bench b;
        held<CBitmap> bitmap(gui_test::make_probe_bitmap(200, 220));
        auto* m = b.add(make_meter<vu_meter_edit>(bitmap.get(), r.size, r.style, 3, &b.listener));
        m->setValue(0.3f);
        b.driver.render();
        // The mouse is handed to the control directly: a zero-width control is never hit.
        CPoint p = r.path.front();
        EXPECT_EQ(m->onMouseDown(p, kLButton), platform::gui::kMouseEventHandled) << r.name;
        int reports = 0;
        for (const std::string& e : log()) reports += e.rfind("valueChanged", 0) == 0;
        for (size_t i = 1; i < r.path.size(); ++i) {
            log().clear();
            CPoint q = r.path[i];
            m->onMouseMoved(q, kLButton);
            for (const std::string& e : log()) reports += e.rfind("valueChanged", 0) == 0;
            b.driver.render();
        }
        CPoint end = r.path.back();
        m->onMouseUp(end, kLButton);
        EXPECT_NEAR(m->getValue(), r.expected, 1e-6) << r.name;
        EXPECT_EQ(reports, r.reports) << r.name;
        EXPECT_EQ(control_tracking, 0) << r.name;
    }
}

// An owner that posts a value back in its handler (reading its module into the bar) does not
// hide the mouse's next position from the next report.
TEST(VuMeterEdit, AValuePostedInTheReportDoesNotHideTheNextMove) {
    struct posting_listener : platform::gui::CControlListener {
        void valueChanged(platform::gui::CDrawContext*, platform::gui::CControl* control) override {
            seen.push_back(control->getValue());
            control->setValue(float(int(control->getValue() * 10.0f)) / 10.0f);
        }
        std::vector<float> seen;
    } owner;
    bench b;
    held<CBitmap> bitmap(gui_test::make_probe_bitmap(200, 220));
    auto* m = b.add(make_meter<vu_meter_edit>(bitmap.get(), across, 0x1, 3, &owner));
    b.driver.drag({{60, 14}, {85, 14}, {97, 14}});
    EXPECT_EQ(owner.seen, (std::vector<float>{0.5f, 0.75f, 0.87f}));
    b.driver.render();
    EXPECT_FLOAT_EQ(m->getValue(), 0.8f);
}

TEST(VuMeterEdit, GestureFramesTheEdit) {
    bench b;
    held<CBitmap> bitmap(gui_test::make_probe_bitmap(200, 220));
    b.add(make_meter<vu_meter_edit>(bitmap.get(), across, 0x1, 3, &b.listener));
    b.driver.drag({{60, 14}, {85, 14}});
    EXPECT_EQ(joined(log()), "beginEdit tag=-334, valueChanged tag=-334 v=0.5, valueChanged tag=-334 v=0.75, "
                             "endEdit tag=-334");
}

TEST(VuMeterEdit, ClicksThatDoNotDrag) {
    struct row {
        const char* name;
        int32_t buttons;
        float value;
        bool enabled = true;
        bool mouse_enabled = true;
        uint32_t extra_style = 0;
        int result;
        float after;
        const char* log;
    };
    const row rows[] = {
        {"command-click at the default: no report", kLButton | kCommand, 0.5f, true, true, 0, 3, 0.5f, ""},
        {"command-click elsewhere resets and reports", kLButton | kCommand, 0.2f, true, true, 0, 3, 0.5f,
         "valueChanged tag=-334 v=0.5"},
        {"command-click with the no-reset bit drags", kLButton | kCommand, 0.2f, true, true, 0x40000, 1, 0.5f,
         "beginEdit tag=-334, valueChanged tag=-334 v=0.5"},
        {"right button", 0x8, 0.2f, true, true, 0, 3, 0.2f, ""},
        {"disabled: handled, nothing changes", kLButton, 0.2f, false, true, 0, 1, 0.2f, ""},
        {"not mouse-enabled", kLButton, 0.2f, true, false, 0, 3, 0.2f, ""},
    };
    for (const row& r : rows) {
        bench b;
        held<CBitmap> bitmap(gui_test::make_probe_bitmap(200, 220));
        auto* m = b.add(make_meter<vu_meter_edit>(bitmap.get(), across, 0x1 | r.extra_style, 3, &b.listener));
        m->setValue(r.value);
        m->setEnabled(r.enabled);
        m->setMouseEnabled(r.mouse_enabled);
        b.driver.render();
        log().clear();
        CPoint p(60, 14);
        EXPECT_EQ(int(m->onMouseDown(p, r.buttons)), r.result) << r.name;
        EXPECT_NEAR(m->getValue(), r.after, 1e-6) << r.name;
        EXPECT_EQ(joined(log()), r.log) << r.name;
        m->onMouseUp(p, r.buttons);
    }
}

TEST(VuMeterEdit, NeitherDriftsNorSteps) {
    bench b;
    held<CBitmap> bitmap(gui_test::make_probe_bitmap(200, 220));
    auto* m = b.add(make_meter<vu_meter_edit>(bitmap.get(), across, 0x1, 3, &b.listener));
    m->setValue(0.6f);
    b.driver.advance_ms(5000);
    b.driver.idle();
    EXPECT_EQ(m->getValue(), 0.6f);
    VstKeyCode right{0, VKEY_RIGHT, 0};
    EXPECT_EQ(m->onArrowKey(right), -1);
    EXPECT_EQ(m->getValue(), 0.6f);
}

// ---- the mixer meter -------------------------------------------------------------------------

TEST(QuendelVuMeter, ShiftClickTogglesTheMeter) {
    struct row {
        const char* name;
        int32_t buttons;
        bool on_after;
        const char* log;
    };
    const row rows[] = {
        {"shift-click switches off", kLButton | kShift, false, "beginEdit tag=-334, endEdit tag=-334"},
        {"a plain click changes nothing", kLButton, true, ""},
        {"shift with the right button changes nothing", 0x8 | kShift, true, ""},
    };
    for (const row& r : rows) {
        bench b;
        held<CBitmap> bitmap(gui_test::make_probe_bitmap(200, 220));
        auto* m = b.add(make_meter<VST::quendel::vu_meter>(bitmap.get(), across, 0x1, 3, &b.listener));
        b.driver.render();
        log().clear();
        CPoint p(60, 14);
        EXPECT_EQ(m->onMouseDown(p, r.buttons), platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents)
            << r.name;
        EXPECT_EQ(m->meter_on, r.on_after) << r.name;
        EXPECT_EQ(joined(log()), r.log) << r.name;
        EXPECT_EQ(m->isDirty(), !r.on_after) << r.name;
        EXPECT_EQ(control_tracking, 0) << r.name;
    }
}

TEST(QuendelVuMeter, SwitchedOffShowsTheOffPictureOnlyWithASecondBitmap) {
    for (const bool second : {true, false}) {
        bench b;
        held<CBitmap> bitmap(gui_test::make_probe_bitmap(200, 220));
        held<CBitmap> other(gui_test::make_probe_bitmap(4, 4));
        auto* m = new VST::quendel::vu_meter(across, tag, bitmap.get(), CPoint(50, 0), lit_offset, 1.0f, 0.0f, 3,
                                             0x1, nullptr);
        b.add(m);
        if (second) m->set_bitmap(1, other.get());
        m->setValue(1.0f);
        m->meter_on = false;
        b.driver.render();
        if (second) {
            // From the bitmap's top-left corner, not from the meter's offset, nothing lit.
            EXPECT_EQ(b.driver.source_at(10, 10), CPoint(0, 0));
            EXPECT_EQ(b.driver.source_at(109, 19), CPoint(99, 9));
            EXPECT_FALSE(m->isDirty());
        } else {
            EXPECT_EQ(b.driver.pixel(60, 14), frame_colour);
        }
        // Back on, the meter draws its value again.
        CPoint p(60, 14);
        m->onMouseDown(p, kLButton | kShift);
        b.driver.render();
        EXPECT_EQ(b.driver.source_at(10, 10), CPoint(50, lit_offset));
    }
}

TEST(QuendelVuMeter, CommandClickResetsOnlyWhenTheValueDiffers) {
    for (const float value : {0.5f, 0.9f}) {
        bench b;
        held<CBitmap> bitmap(gui_test::make_probe_bitmap(200, 220));
        auto* m = b.add(make_meter<VST::quendel::vu_meter>(bitmap.get(), across, 0x1, 3, &b.listener));
        m->setValue(value);
        log().clear();
        CPoint p(60, 14);
        EXPECT_EQ(int(m->onMouseDown(p, kLButton | kCommand)), 3);
        EXPECT_EQ(m->getValue(), 0.5f);
        EXPECT_EQ(joined(log()), value == 0.5f ? "" : "valueChanged tag=-334 v=0.5");
        EXPECT_TRUE(m->meter_on);
    }
}

// With the plain-meter flag it is the plain meter: its value drawn whatever the switch says, and
// a shift-click switches nothing.
TEST(QuendelVuMeter, ThePlainMeterFlagDrawsAndClicksAsThePlainMeter) {
    bench b;
    held<CBitmap> bitmap(gui_test::make_probe_bitmap(200, 220));
    held<CBitmap> other(gui_test::make_probe_bitmap(4, 4));
    auto* m = new VST::quendel::vu_meter(across, tag, bitmap.get(), CPoint(50, 0), lit_offset, 1.0f, 0.0f, 3, 0x1,
                                         nullptr);
    b.add(m);
    m->set_bitmap(1, other.get());
    m->plain_meter = true;
    m->meter_on = false;
    m->setValue(1.0f);
    b.driver.render();
    EXPECT_EQ(b.driver.source_at(10, 10), CPoint(50, lit_offset));
    CPoint p(60, 14);
    m->onMouseDown(p, kLButton | kShift);
    EXPECT_FALSE(m->meter_on);
}

} // namespace
