// The difference meter: which of its four images each pixel shows (probe), its drift and the
// no-drift bit.
#include "controls/difference_meter.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "meter_probe.h"

namespace {

using namespace VST::Controls;
using namespace control_bench;

constexpr int32_t lit_offset = 10;
const CRect size(10, 10, 111, 20); // 101 wide: 100 segments of 1 pixel

difference_meter* make_meter(CBitmap* bitmap, uint32_t style = 0x9, int32_t segment = 1) {
    return new difference_meter(size, -303, bitmap, CPoint(0, 0), lit_offset, 1.0f, 0.0f, segment, style, nullptr);
}

// One character per pixel of the meter's width: the image it shows ('0' unlit, '1' lit,
// '2' B above A, '3' B below A), '?' for a wrong source offset, '-' for undrawn.
std::string images(bench& b) {
    b.driver.render();
    std::string map;
    for (int64_t x = size.left; x < size.right; ++x) {
        if (b.driver.pixel(x, 14) == frame_colour) {
            map += '-';
            continue;
        }
        const CPoint s = b.driver.source_at(x, 14);
        map += (s.x == x - size.left && s.y % lit_offset == 4) ? char('0' + s.y / lit_offset) : '?';
    }
    return map;
}

TEST(DifferenceMeter, ShowsLitDifferenceAndUnlitImages) {
    struct row {
        const char* name;
        float a, b;
        uint32_t style;
        int32_t segment;
        std::string expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const row rows[] = {
        {"B above A: lit to A, the third image to just past B", 0.2f, 0.6f, 0x9, 1,
         runs({{'1', 20}, {'2', 41}, {'0', 40}})},
        {"B below A: lit to just past B, the fourth image to A", 0.6f, 0.2f, 0x9, 1,
         runs({{'1', 21}, {'3', 39}, {'0', 41}})},
        {"equal levels: one pixel of difference", 0.5f, 0.5f, 0x9, 1, runs({{'1', 50}, {'2', 1}, {'0', 50}})},
        {"both at 1: the last pixel shows the difference", 1.0f, 1.0f, 0x9, 1, runs({{'1', 100}, {'2', 1}})},
        {"complement: the levels compared as shown", 0.75f, 0.25f, 0x10009, 1,
         runs({{'1', 25}, {'2', 51}, {'0', 25}})},
        {"levels outside 0..1 and NaN are clamped", nan, 7.0f, 0x9, 1, runs({{'2', 101}})},
        {"segments of 10", 0.25f, 0.55f, 0x9, 10, runs({{'1', 20}, {'2', 31}, {'0', 50}})},
        {"no bitmap bit", 0.2f, 0.6f, 0x20009, 1, runs({{'-', 101}})},
        {"segment size 0", 0.2f, 0.6f, 0x9, 0, runs({{'-', 101}})},
    };
    for (const row& r : rows) {
        bench b;
        held<CBitmap> bitmap(gui_test::make_probe_bitmap(120, 40));
        difference_meter* m = b.add(make_meter(bitmap.get(), r.style, r.segment));
        m->first_level = r.a;
        m->second_level = r.b;
        m->setDirty(true);
        EXPECT_EQ(images(b), r.expected) << r.name;
        EXPECT_GE(m->first_level, 0.0f) << r.name;
        EXPECT_LE(m->second_level, 1.0f) << r.name;
    }
}

TEST(DifferenceMeter, DriftMovesBothLevels) {
    struct row {
        const char* name;
        uint32_t style;
        float a, b;
        int32_t after_ms;
        float expected_a, expected_b;
        bool renews_time;
    };
    const row rows[] = {
        {"within 200 ms of construction: no drift", 0x9, 0.5f, 0.6f, 200, 0.5f, 0.6f, true},
        {"then 0.0005 per ms since the last update", 0x9, 0.5f, 0.6f, 300, 0.35f, 0.45f, true},
        {"upwards, clamped", 0x9 | 0x02000000, 0.5f, 0.9f, 300, 0.65f, 1.0f, true},
        {"the no-drift bit", 0x9 | 0x04000000, 0.5f, 0.6f, 300, 0.5f, 0.6f, false},
        {"both at 0: nothing, not even the time", 0x9, 0.0f, 0.0f, 300, 0.0f, 0.0f, false},
    };
    for (const row& r : rows) {
        bench b;
        held<CBitmap> bitmap(gui_test::make_probe_bitmap(120, 40));
        difference_meter* m = b.add(make_meter(bitmap.get(), r.style));
        m->first_level = r.a;
        m->second_level = r.b;
        b.driver.render();
        const int32_t made = m->last_update_ms;
        b.driver.advance_ms(r.after_ms);
        b.driver.idle();
        EXPECT_NEAR(m->first_level, r.expected_a, 1e-5) << r.name;
        EXPECT_NEAR(m->second_level, r.expected_b, 1e-5) << r.name;
        EXPECT_EQ(m->last_update_ms != made, r.renews_time) << r.name;
        EXPECT_EQ(m->last_set_ms, made) << r.name;
    }
}

TEST(DifferenceMeter, ADriftedLevelIsRedrawnInTheSamePass) {
    bench b;
    held<CBitmap> bitmap(gui_test::make_probe_bitmap(120, 40));
    difference_meter* m = b.add(make_meter(bitmap.get()));
    m->first_level = 0.5f;
    m->second_level = 0.5f;
    b.driver.render();
    b.driver.advance_ms(400);
    b.driver.idle(); // 0.3 each
    EXPECT_FALSE(m->isDirty());
    EXPECT_EQ(b.driver.source_at(10 + 29, 14).y, lit_offset + 4);
    EXPECT_EQ(b.driver.source_at(10 + 31, 14).y, 4);
}

} // namespace
