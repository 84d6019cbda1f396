// The bar position display: positions as bars, beats and ticks at several time signatures,
// the drag by the field it starts on with its acceleration and snapping, typed positions, the
// command-click, and what a broken time signature from a file does.
#include "editor/midi/measure_bar_position_display.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "controls/value_formatters.h"
#include "controls/vst_control.h"
#include "gui/frame.h"
#include "gui_driver.h"

namespace {

using platform::gui::CFrame;
using platform::gui::CPoint;
using platform::gui::CRect;
using VST::quendel::bar_grid;
using VST::quendel::measure_bar_position_display;

class position_listener : public VST::Controls::CVSTControlListener {
public:
    void valueChanged(platform::gui::CDrawContext*, platform::gui::CControl* c) override { values.push_back(c->getValue()); }
    std::vector<float> values;
};

// One display at (516, 26, 570, 40) in a frame of the MIDI view's size, range 0..max.
struct position_case {
    explicit position_case(float maximum = 100000.0f) {
        frame = new CFrame(CRect(0, 0, 573, 221), std::make_unique<platform::gui::headless_port>(573, 221));
        driver.attach(frame);
        display = new measure_bar_position_display(
            CRect(516, 26, 570, 40), &listener, 13, nullptr, nullptr, 1, 0, 1, 0.0, 1.0, nullptr, 0, 10, 10,
            "DAZEvorAderizezu", {0, 0, 0, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}, CPoint(-2, 0), 8, 2,
            &VST::Controls::format_integer, true, CPoint(), CPoint(), CPoint(), {255, 255, 255, 255}, nullptr, CPoint(),
            nullptr, CPoint(), "001.01.000", 16, {0, 0, 0, 255}, 0, 0, 0, nullptr);
        display->setMax(maximum);
        display->setDefaultValue(0.0f);
        frame->addView(display);
    }
    ~position_case() { frame->forget(); }
    // A vertical drag from (x, 33) by dy pixels (up negative), in one move.
    void drag(platform::gui::CCoord x, platform::gui::CCoord dy) {
        driver.advance_ms(1000);
        driver.drag({CPoint(x, 33), CPoint(x, 33 + dy)});
    }
    gui_test::gui_driver driver;
    position_listener listener;
    CFrame* frame = nullptr;
    measure_bar_position_display* display = nullptr;
};

TEST(BarPosition, FormatsBarsBeatsAndTicksAtEachSignature) {
    struct row {
        int32_t numerator, denominator;
        int64_t ticks;
        const char* text;
    };
    const row rows[] = {
        {4, 4, 0, "001.01.000"},      {4, 4, 959, "001.01.959"},   {4, 4, 960, "001.02.000"},
        {4, 4, 3840, "002.01.000"},   {4, 4, 5000, "002.02.200"},  {3, 4, 2880, "002.01.000"},
        {5, 8, 2399, "001.05.479"},   {4, 4, 3840000, "1001.01.000"}, {6, 8, 2880, "002.01.000"},
        {7, 16, 1679, "001.07.239"},  {3, 4, 0, "001.01.000"},
        // From a file: 0 and below read as 4.
        {0, 4, 3840, "002.01.000"},   {4, 0, 960, "001.02.000"},   {-3, -8, 4800, "002.02.000"},
    };
    for (const row& r : rows)
        EXPECT_EQ(VST::quendel::format_position(r.ticks, bar_grid::of(r.numerator, r.denominator, 960)), r.text)
            << r.numerator << "/" << r.denominator << " at " << r.ticks;
    const bar_grid g = bar_grid::of(4, 4, 960);
    EXPECT_EQ(VST::quendel::format_position(5000, g, 1), "02.200");
    EXPECT_EQ(VST::quendel::format_position(5000, g, 2), "200");
    // A resolution of 0 counts as 960; a beat shorter than a tick is one tick.
    EXPECT_EQ(bar_grid::of(4, 4, 0).ticks_per_bar, 3840);
    EXPECT_EQ(bar_grid::of(4, 127, 1).ticks_per_beat, 1);
}

TEST(BarPosition, ParsesTypedPositionsWithSaturation) {
    const bar_grid g = bar_grid::of(4, 4, 960);
    struct row {
        const char* text;
        int64_t ticks;
    };
    const row rows[] = {
        {"3.2.100", 8740}, {"5", 14400}, {"1.1.0", 0}, {"2.", 3840 - 960}, {"2.3", 3840 + 1920},
        {"x", -3840 - 960}, {" 2.1.5", 3845},
        {"99999999999999999999999.1.1", INT64_MAX},
    };
    for (const row& r : rows) EXPECT_EQ(VST::quendel::parse_position(r.text, g), r.ticks) << r.text;
}

TEST(BarPosition, DragStepsByTheFieldItStartsOn) {
    // The right edge is 570: from 551 on ticks, from 538 beats, left of it bars.
    struct row {
        platform::gui::CCoord x;
        platform::gui::CCoord dy;
        float from, to;
    };
    const row rows[] = {
        {560, -10, 1000, 1001}, {551, -10, 1000, 1001}, {550, -10, 1000, 1920}, {538, -10, 1000, 1920},
        {537, -10, 1000, 3840}, {545, 10, 1000, 960},   {545, -9, 1000, 1000},
        // 50 pixels are five steps (stay 5), 90 nine (become 18); down likewise.
        {560, -50, 1000, 1005}, {560, -90, 1000, 1018}, {560, 90, 1000, 982},
        // Never below the minimum nor above the maximum.
        {530, 30, 1000, 0},     {530, -200, 99000, 100000},
    };
    for (const row& r : rows) {
        position_case f;
        f.display->setValue(r.from);
        f.drag(r.x, r.dy);
        EXPECT_EQ(f.display->getValue(), r.to) << "x " << r.x << " dy " << r.dy;
        EXPECT_EQ(VST::Controls::control_tracking, 0) << "the held flag is cleared on release";
    }
}

TEST(BarPosition, SmallMovesAccumulateAndShiftRestartsTheMeasure) {
    position_case f;
    f.display->setValue(0.0f);
    f.driver.advance_ms(1000);
    f.driver.mouse_down(560, 33);
    EXPECT_EQ(VST::Controls::control_tracking, 1);
    f.driver.mouse_move(560, 27, platform::gui::kLButton);
    EXPECT_EQ(f.display->getValue(), 0.0f);
    f.driver.mouse_move(560, 23, platform::gui::kLButton);
    EXPECT_EQ(f.display->getValue(), 1.0f);
    // Shift pressed: the anchor moves, nothing else happens.
    f.driver.mouse_move(560, 10, platform::gui::kLButton | platform::gui::kShift);
    EXPECT_EQ(f.display->getValue(), 1.0f);
    f.driver.mouse_move(560, 0, platform::gui::kLButton | platform::gui::kShift);
    EXPECT_EQ(f.display->getValue(), 2.0f);
    f.driver.mouse_up(560, 0);
    EXPECT_EQ(VST::Controls::control_tracking, 0);
}

TEST(BarPosition, TypedTextAndCommandClick) {
    struct row {
        const char* typed;
        float value;
        const char* shown;
    };
    const row rows[] = {{"3.2.100", 8740, "003.02.100"}, {"5", 14400, "004.04.000"}, {"900", 100000, "027.01.160"}};
    for (const row& r : rows) {
        position_case f;
        f.driver.advance_ms(1000);
        f.driver.click(530, 33);
        f.driver.click(530, 33);
        ASSERT_TRUE(f.display->text_mode == 1) << "a double click types";
        f.display->set_text(r.typed);
        f.display->modified = true;
        f.display->looseFocus();
        EXPECT_EQ(f.display->getValue(), r.value) << r.typed;
        EXPECT_EQ(f.display->format_position(), r.shown);
        EXPECT_FALSE(f.listener.values.empty());
    }
    position_case f;
    f.display->setValue(0.0f);
    f.driver.advance_ms(1000);
    f.driver.click(530, 33, platform::gui::kLButton | platform::gui::kCommand);
    EXPECT_TRUE(f.listener.values.empty()) << "at the default a command-click does nothing";
    f.display->setValue(7000.0f);
    f.driver.advance_ms(1000);
    f.driver.click(530, 33, platform::gui::kLButton | platform::gui::kCommand);
    EXPECT_EQ(f.display->getValue(), 0.0f);
    EXPECT_EQ(f.listener.values.size(), 1u);
}

} // namespace
