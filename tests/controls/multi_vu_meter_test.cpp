// The multi-channel meter: bands and separators by probe, only the changed strip of a bar,
// dirty by values and count, indexes outside the 32 bars; the _ex form's hold and fall.
#include "controls/multi_vu_meter.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "meter_probe.h"

namespace {

using namespace VST::Controls;
using namespace control_bench;

constexpr int32_t lit_offset = 20;
const CPoint separator_at(0, 40);

template <class Meter = multi_vu_meter>
Meter* make_meter(CBitmap* bitmap, const CRect& size, uint32_t style, int32_t separator = 1, int32_t segment = 1) {
    return new Meter(size, nullptr, -291, bitmap, CPoint(0, 0), 0.0f, 0.0f, separator_at, lit_offset, segment, style,
                     separator);
}

std::string bars(bench& b, const CRect& size, bool stacked) {
    return lit_counts(b, size, stacked, {0, lit_offset, separator_at.y});
}

TEST(MultiVuMeter, BandsAndSeparatorsByProbe) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct row {
        const char* name;
        uint32_t style;
        int32_t count;
        int32_t separator;
        std::vector<float> values;
        std::string expected;
    };
    // A 40 x 20 meter: four bands over 41 pixels start at 0, 10, 21 and 31.
    const row rows[] = {
        {"side by side, from the bottom", 0x0, 4, 1, {0.0f, 1.0f, 0.5f, 0.25f},
         runs({{'a', 9}, {'S', 1}, {'u', 10}, {'S', 1}, {'k', 9}, {'S', 1}, {'f', 9}})},
        {"from the top", 0x40, 4, 1, {0.0f, 1.0f, 0.5f, 0.25f},
         runs({{'a', 9}, {'S', 1}, {'u', 10}, {'S', 1}, {'k', 9}, {'S', 1}, {'f', 9}})},
        {"complement", 0x10000, 2, 0, {0.25f, 1.0f}, runs({{'p', 21}, {'a', 19}})},
        {"NaN and values outside 0..1", 0x0, 2, 0, {nan, 3.0f}, runs({{'a', 21}, {'u', 19}})},
        {"one channel: the separator width still comes off its end", 0x0, 1, 2, {0.5f}, runs({{'k', 39}, {'-', 1}})},
        {"no channels", 0x0, 0, 1, {}, runs({{'-', 40}})},
        {"no bitmap bit: nothing, separators included", 0x20000, 2, 1, {0.5f, 0.5f}, runs({{'-', 40}})},
    };
    for (const row& r : rows) {
        bench b;
        held<CBitmap> bitmap(gui_test::make_probe_bitmap(100, 80));
        const CRect size(10, 10, 50, 30);
        multi_vu_meter* m = b.add(make_meter(bitmap.get(), size, r.style, r.separator));
        m->channel_count = r.count;
        for (size_t i = 0; i < r.values.size(); ++i) m->set_channel_value(int32_t(i), r.values[i]);
        EXPECT_EQ(bars(b, size, false), r.expected) << r.name;
        EXPECT_FALSE(m->isDirty()) << r.name;
    }
}

TEST(MultiVuMeter, StackedBarsFillFromTheNamedEdge) {
    for (const uint32_t style : {0x1u, 0x11u}) {
        bench b;
        held<CBitmap> bitmap(gui_test::make_probe_bitmap(100, 80));
        const CRect size(10, 10, 30, 20); // 20 x 10: bars of rows 0..4 and 6..9, separator row 5
        multi_vu_meter* m = b.add(make_meter(bitmap.get(), size, style));
        m->channel_count = 2;
        m->set_channel_value(0, 0.25f);
        m->set_channel_value(1, 1.0f);
        EXPECT_EQ(bars(b, size, true), runs({{'f', 5}, {'S', 1}, {'u', 4}})) << style;
        // The lit part starts at the left, or at the right with 0x10.
        const bool from_right = style & 0x10;
        EXPECT_GE(b.driver.source_at(from_right ? 29 : 10, 10).y, lit_offset) << style;
        EXPECT_LT(b.driver.source_at(from_right ? 10 : 29, 10).y, lit_offset) << style;
    }
}

TEST(MultiVuMeter, DirtyByValuesAndCount) {
    bench b;
    held<CBitmap> bitmap(gui_test::make_probe_bitmap(100, 80));
    multi_vu_meter* m = b.add(make_meter(bitmap.get(), CRect(10, 10, 50, 30), 0x0));
    m->channel_count = 2;
    b.driver.render();
    EXPECT_FALSE(m->isDirty());
    m->set_channel_value(1, 0.5f);
    EXPECT_TRUE(m->isDirty());
    b.driver.render();
    m->set_channel_value(1, 0.5f);
    EXPECT_FALSE(m->isDirty());
    m->channel_count = 3;
    EXPECT_TRUE(m->isDirty());
    b.driver.render();
    // A value beyond the count does not count.
    m->set_channel_value(5, 0.5f);
    EXPECT_FALSE(m->isDirty());
}

TEST(MultiVuMeter, IndexesAndCountsOutsideTheBarsAreIgnoredOrClamped) {
    bench b;
    held<CBitmap> bitmap(gui_test::make_probe_bitmap(100, 80));
    multi_vu_meter* m = b.add(make_meter(bitmap.get(), CRect(10, 10, 74, 30), 0x0, 0));
    for (const int32_t index : {32, -1, 1000, std::numeric_limits<int32_t>::min()}) m->set_channel_value(index, 1.0f);
    for (float v : m->values) EXPECT_EQ(v, 0.0f);
    m->channel_count = 40;
    EXPECT_EQ(m->shown_channels(), 32);
    b.driver.render();
    EXPECT_EQ(m->drawn_count, 32);
    EXPECT_FALSE(m->isDirty());
    m->channel_count = -3;
    b.driver.render();
    EXPECT_EQ(m->drawn_count, 0);
}

TEST(MultiVuMeter, DrawChannelChangeDrawsOnlyTheStripBetween) {
    struct row {
        const char* name;
        uint32_t style;
        float value, drawn;
        CRect strip;       // in the bar's rectangle (0, 0, 10, 20) moved to (10, 10)
        bool from_lit;
    };
    const row rows[] = {
        {"grew, from the bottom", 0x0, 0.5f, 0.25f, CRect(10, 20, 20, 25), true},
        {"fell, from the bottom", 0x0, 0.25f, 0.5f, CRect(10, 20, 20, 25), false},
        {"grew, from the top", 0x40, 0.5f, 0.25f, CRect(10, 15, 20, 20), true},
        {"unchanged: nothing", 0x0, 0.5f, 0.5f, CRect(), false},
    };
    for (const row& r : rows) {
        bench b;
        held<CBitmap> bitmap(gui_test::make_probe_bitmap(100, 80));
        multi_vu_meter* m = make_meter(bitmap.get(), CRect(10, 10, 20, 30), r.style);
        held<multi_vu_meter> keep(m);
        platform::gui::COffscreenContext sheet(40, 40, frame_colour);
        m->draw_channel_change(&sheet, CRect(10, 10, 20, 30), CPoint(0, 0), r.value, r.drawn);
        for (int64_t y = 10; y < 30; ++y) {
            const bool inside = y >= r.strip.top && y < r.strip.bottom;
            const platform::gui::CColor c = sheet.getPixel(14, y);
            if (!inside) {
                EXPECT_EQ(c, frame_colour) << r.name << " row " << y;
                continue;
            }
            const CPoint s = gui_test::source_at(c);
            EXPECT_EQ(s, CPoint(4, y - 10 + (r.from_lit ? lit_offset : 0))) << r.name << " row " << y;
        }
    }
}

TEST(MultiVuMeterEx, KeepsTheHighestValueAndFallsAfterTheHold) {
    struct step {
        int32_t at_ms;
        int32_t channel; // -1: no value offered
        float offer;
        float expected; // channel 0 after the update pass
    };
    const std::vector<step> steps = {
        {0, 0, 0.5f, 0.5f},
        {10, 0, 0.3f, 0.5f},  // lower: ignored, the hold keeps running
        {20, -1, 0.0f, 0.5f}, // held for 20 ms: no fall
        {30, -1, 0.0f, 0.48f}, // held 30 ms: falls by the 10 ms since the last pass
        {40, 0, 0.9f, 0.9f},  // higher: taken, the hold starts again
        {60, -1, 0.0f, 0.9f},
        {80, -1, 0.0f, 0.86f},
        {600, -1, 0.0f, 0.0f}, // not below 0
    };
    bench b;
    held<CBitmap> bitmap(gui_test::make_probe_bitmap(100, 80));
    auto* m = b.add(make_meter<multi_vu_meter_ex>(bitmap.get(), CRect(10, 10, 50, 30), 0x0));
    m->channel_count = 2;
    int32_t elapsed = 0;
    for (const step& s : steps) {
        b.driver.advance_ms(s.at_ms - elapsed);
        elapsed = s.at_ms;
        if (s.channel >= 0) m->set_channel_value(s.channel, s.offer);
        b.driver.idle();
        EXPECT_NEAR(m->values[0], s.expected, 1e-5) << "at " << s.at_ms;
        EXPECT_EQ(m->values[1], 0.0f);
    }
    // Out of range and NaN offers change nothing.
    m->set_channel_value(32, 1.0f);
    m->set_channel_value(-1, 1.0f);
    m->set_channel_value(1, std::numeric_limits<float>::quiet_NaN());
    for (size_t i = 1; i < m->values.size(); ++i) EXPECT_EQ(m->values[i], 0.0f);
}

} // namespace
