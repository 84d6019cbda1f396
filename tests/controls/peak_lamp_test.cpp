// The peak lamp: its hold and fall on the toolkit's clock whatever the update rate, the values
// it ignores, the frame it shows by probe, and the value posted from another thread.
#include "controls/peak_lamp.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "bitmap_control_bench.h"

namespace {

using namespace VST::Controls;
using namespace control_bench;

CVSTPeakMeter* make_lamp(int32_t hold, int32_t fall, CBitmap* strip = nullptr, int32_t frames = 2,
                         uint32_t style = 0) {
    return new CVSTPeakMeter(CRect(10, 10, 15, 25), -303, strip, nullptr, frames, 15, style, hold, fall,
                             CPoint(0, 0));
}

// Lights the lamp, runs the pass that draws it lit, then one pass 100 ms later per expected value.
std::vector<float> values_after_lighting(bench& b, CVSTPeakMeter* lamp, size_t passes) {
    lamp->setValue(1.0f);
    b.driver.idle();
    std::vector<float> seen;
    for (size_t i = 0; i < passes; ++i) {
        b.driver.advance_ms(100);
        b.driver.idle();
        seen.push_back(lamp->getValue());
    }
    return seen;
}

void expect_near(const std::vector<float>& seen, const std::vector<float>& expected) {
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_NEAR(seen[i], expected[i], 1e-6) << "update " << i;
}

TEST(CVSTPeakMeter, HoldsThenFallsOneStepEvery100Ms) {
    struct row {
        int32_t hold, fall;
        std::vector<float> expected;
    };
    const row rows[] = {
        {500, 1000, {1, 1, 1, 1, 1, 0.9f, 0.8f, 0.7f}},
        {500, 1010, {1, 1, 1, 1, 1, 0.9f, 0.8f}}, // whole hundreds of ms
        {500, 50, {1, 1, 1, 1, 1, 0, 0}},         // below 100 ms: dark at once after the hold
        {0, 99, {0, 0}},
        {0, -500, {0, 0}},
        {0, 300, {0.6666667f, 0.3333334f, 0, 0}},
        {250, 200, {1, 1, 0.5f, 0}},      // whole hundreds of ms of hold too
        {10, 100, {0, 0}},                // the note lamp: dark at the first update
        {INT_MAX, 100, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const row& r : rows) {
        bench b;
        CVSTPeakMeter* lamp = b.add(make_lamp(r.hold, r.fall));
        const std::vector<float> seen = values_after_lighting(b, lamp, r.expected.size());
        for (size_t i = 0; i < seen.size(); ++i)
            EXPECT_NEAR(seen[i], r.expected[i], 1e-6) << "hold " << r.hold << " fall " << r.fall << " update " << i;
    }
}

TEST(CVSTPeakMeter, OnlyAFullValueLightsItAndRestartsTheHold) {
    bench b;
    CVSTPeakMeter* lamp = b.add(make_lamp(200, 1000));
    b.driver.render();
    lamp->setValue(0.5f);
    EXPECT_EQ(lamp->getValue(), 0.0f);
    EXPECT_FALSE(lamp->isDirty());
    expect_near(values_after_lighting(b, lamp, 4), {1, 1, 0.9f, 0.8f});
    lamp->setValue(0.99f);
    lamp->setValue(NAN);
    b.driver.advance_ms(100);
    b.driver.idle();
    EXPECT_FLOAT_EQ(lamp->getValue(), 0.7f);
    // A new full value starts over: lit, drawn, held two updates.
    expect_near(values_after_lighting(b, lamp, 3), {1, 1, 0.9f});
    // Not drawn yet: it stays lit whatever the passes (only a drawing ends the just-set state).
    lamp->setValue(1.0f);
    for (int i = 0; i < 5; ++i)
        lamp->update(nullptr);
    EXPECT_EQ(lamp->getValue(), 1.0f);
}

TEST(CVSTPeakMeter, ShowsTheFrameOfItsValue) {
    // Eleven frames of 15 rows; the lamp is 5 x 15 at (10, 10).
    struct row {
        uint32_t style;
        size_t updates; // after the lit drawing; hold 0, fall 1000: 0.1 per update
        int64_t frame;
    };
    const row rows[] = {
        {0, 0, 10}, {0, 1, 9}, {0, 4, 6}, {0, 10, 0},
        {CVSTPeakMeter::invert_value, 0, 0}, {CVSTPeakMeter::invert_value, 3, 3},
    };
    for (const row& r : rows) {
        bench b;
        held<CBitmap> strip(gui_test::make_probe_bitmap(5, 165));
        CVSTPeakMeter* lamp = b.add(make_lamp(0, 1000, strip.get(), 11, r.style));
        values_after_lighting(b, lamp, r.updates);
        EXPECT_EQ(lamp->frame_index(), r.frame) << r.updates;
        EXPECT_EQ(b.source_at(12, 10), CPoint(2, 15 * r.frame)) << r.updates;
    }
    // Fewer than two frames always show the first; no strip draws nothing.
    for (const int32_t frames : {1, 0, -4}) {
        bench b;
        held<CBitmap> strip(gui_test::make_probe_bitmap(5, 165));
        CVSTPeakMeter* lamp = b.add(make_lamp(0, 1000, strip.get(), frames));
        lamp->setValue(1.0f);
        EXPECT_EQ(b.source_at(12, 10), CPoint(2, 0)) << frames;
    }
    bench b;
    b.add(make_lamp(0, 1000))->setValue(1.0f);
    EXPECT_EQ(b.pixel(12, 12), frame_colour);
}

TEST(CVSTPeakMeter, TakesAValuePostedFromAnotherThreadAtTheNextUpdate) {
    bench b;
    held<CBitmap> strip(gui_test::make_probe_bitmap(5, 30));
    CVSTPeakMeter* lamp = b.add(make_lamp(500, 1000, strip.get()));
    b.driver.render();
    std::thread poster([lamp] {
        lamp->post_value(0.5f);
        lamp->post_value(1.0f);
    });
    poster.join();
    // Nothing changes on the posting thread.
    EXPECT_EQ(lamp->getValue(), 0.0f);
    EXPECT_FALSE(lamp->isDirty());
    b.driver.idle();
    EXPECT_EQ(lamp->getValue(), 1.0f);
    EXPECT_EQ(b.driver.source_at(12, 10), CPoint(2, 15));
    // Taken once: the hold runs on as usual.
    EXPECT_EQ(values_after_lighting(b, lamp, 6).back(), 0.9f);
    lamp->post_value(0.5f);
    b.driver.advance_ms(100);
    b.driver.idle();
    EXPECT_FLOAT_EQ(lamp->getValue(), 0.8f);
}

// A host idles its editor at its own rate: the lamp looks the same at the same time after it was
// lit, whether the passes come every 10 ms, every 100 ms, seldom, or not at all meanwhile.
TEST(CVSTPeakMeter, HoldAndFallFollowTheClockNotTheNumberOfUpdates) {
    struct row {
        int32_t pass_ms;  // 0: a pass comes only at the moments looked at
        std::vector<std::pair<int32_t, float>> expected;  // ms after lighting, value
    };
    // Hold 500 ms, fall 1000 ms: 0.1 less every 100 ms after the hold.
    const std::vector<std::pair<int32_t, float>> timeline = {{0, 1.0f}, {490, 1.0f}, {600, 0.9f}, {730, 0.8f},
                                                              {1000, 0.5f}, {1500, 0.0f}, {2000, 0.0f}};
    for (const int32_t pass_ms : {10, 16, 100, 250, 0}) {
        bench b;
        CVSTPeakMeter* lamp = b.add(make_lamp(500, 1000));
        lamp->setValue(1.0f);
        b.driver.idle();  // drawn lit
        int32_t now = 0;
        for (const auto& [at, value] : timeline) {
            while (pass_ms > 0 && now + pass_ms < at) {
                now += pass_ms;
                b.driver.advance_ms(pass_ms);
                b.driver.idle();
            }
            b.driver.advance_ms(at - now);
            now = at;
            b.driver.idle();
            EXPECT_NEAR(lamp->getValue(), value, 1e-6) << "passes every " << pass_ms << " ms, at " << at << " ms";
        }
    }
    // Passes without time passing leave it lit.
    bench b;
    CVSTPeakMeter* lamp = b.add(make_lamp(500, 1000));
    lamp->setValue(1.0f);
    for (int i = 0; i < 50; ++i) b.driver.idle();
    EXPECT_EQ(lamp->getValue(), 1.0f);
}

// The editor's two lamps, the note lamp and the warning lamp, as their constructor keeps them:
// a strip of two frames of 15 pixels, and the fall step from whole hundreds of the fall time.
TEST(CVSTPeakMeter, TheEditorsLampsKeepTheirConstants) {
    struct row {
        int32_t tag, hold, fall;
        float fall_step;
    };
    const row rows[] = {{-303, 500, 1010, 0.1f}, {-408, 10, 100, 1.0f}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.tag);
        CVSTPeakMeter lamp(CRect(10, 10, 25, 25), r.tag, nullptr, nullptr, 2, 15, 0, r.hold, r.fall, CPoint(61, 95));
        EXPECT_EQ(lamp.getTag(), r.tag);
        EXPECT_EQ(lamp.getListener(), nullptr);
        EXPECT_EQ(lamp.frame_count, 2);
        EXPECT_EQ(lamp.frame_height, 15);
        EXPECT_EQ(lamp.hold_time, r.hold);
        EXPECT_EQ(lamp.fall_time, r.fall);
        EXPECT_FLOAT_EQ(lamp.fall_step, r.fall_step);
        EXPECT_EQ(lamp.update_count, 0);
        EXPECT_FALSE(lamp.just_set);
        EXPECT_EQ(lamp.bitmap_offsets[0], CPoint(61, 95));
    }
}

} // namespace
