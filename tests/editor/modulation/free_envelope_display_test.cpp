// The flexible envelope's display and view on a real module in the rack, with the driver's
// fake clock: scripted presses, moves and releases (in the view's coordinates) against the
// published marker list, the quick-click deletion, the drag locks, Shift, curve handles, the
// note grid and the loop's drawing; the note values; the view's zoom, fit and marker displays.
#include "editor/modulation/free_envelope_display.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "controls/param_display_deluxe.h"
#include "editor/modulation/flexible_ahdsr_module_edit_view.h"
#include "gui/draw_context.h"
#include "module_rack_fixture.h"
#include "modulation/flexible_ahdsr_dsp_module.h"
#include "modulation/value_markers.h"

namespace free_envelope_display_tests {

using namespace module_rack_test;
using dsp::modifier::value_marker;
using dsp::sampler::flexible_ahdsr_dsp_module;
using platform::gui::kAlt;
using platform::gui::kLButton;
using platform::gui::kShift;
using VST::quendel::flexible_ahdsr_module_edit_view;
using VST::quendel::free_envelope_display;

struct envelope_rack : rack_fixture {
    envelope_rack() {
        id = add(std::make_unique<flexible_ahdsr_dsp_module>("FLEX 1", 0, uint32_t(module_open),
                                                             flexible_ahdsr_dsp_module::default_markers(), 1,
                                                             nullptr));
        show();
        settle();
        // 10 ms per pixel: 1000 ms at column 100 (x 106), levels 1 at row 0 (y 38) to 0 at row 87.
        d().set_ms_per_pixel(10.0);
        listener_messages = 0;
    }
    flexible_ahdsr_module_edit_view& v() { return *view_as<flexible_ahdsr_module_edit_view>(0); }
    free_envelope_display& d() { return *v().get_display(); }
    flexible_ahdsr_dsp_module& m() { return static_cast<flexible_ahdsr_dsp_module&>(*module(id)); }
    // What the rendering thread reads.
    std::vector<value_marker> published() { return m().markers().markers(); }
    std::vector<double> times() {
        std::vector<double> out;
        for (const value_marker& mk : published()) out.push_back(mk.position);
        return out;
    }
    const value_marker* at(double t) {
        for (const value_marker& mk : m().markers().markers())
            if (mk.position == t) return &mk;
        return nullptr;
    }
    void down(CCoord x, CCoord y, int32_t buttons = kLButton) {
        CPoint p(x, y);
        d().onMouseDown(p, buttons);
    }
    void move(CCoord x, CCoord y, int32_t buttons = kLButton) {
        CPoint p(x, y);
        d().onMouseMoved(p, buttons);
    }
    void up(CCoord x, CCoord y) {
        CPoint p(x, y);
        d().onMouseUp(p, 0);
    }
    int32_t id = 0;
    int32_t listener_messages = 0;
};

constexpr CCoord x_of(double t) { return 6 + CCoord(t / 10.0); }
constexpr CCoord y_of(double v) { return 38 + CCoord((1.0 - v) * 87.0 + 0.5); }

TEST(FormatNoteValue, Table) {
    struct row {
        int64_t n;
        const char* text;
    };
    const row rows[] = {{64, " 1 / 2"},        {192, " 1  1 / 2"}, {1, " 1 / 128"}, {-200, " -1  -9 / 16"},
                        {0, " 0"},             {128, " 1"},        {32, " 1 / 4"},  {INT64_MIN, nullptr}};
    for (const row& r : rows) {
        if (!r.text) {
            EXPECT_FALSE(VST::quendel::format_note_value(r.n).empty());  // no negation overflow
            continue;
        }
        EXPECT_EQ(VST::quendel::format_note_value(r.n), r.text) << r.n;
    }
    char text[VST::Controls::formatter_buffer_size] = {};
    VST::quendel::format_note_time(text, "", 1000.0, 1.0, 0.0);
    EXPECT_STREQ(text, " 1 / 2");
    VST::quendel::format_note_time(text, "", 15.625, 1.0, 0.0);
    EXPECT_STREQ(text, " 1 / 128");
}

TEST(FreeEnvelopeDisplay, GridStepsAndParts) {
    struct row {
        double ms_per_pixel;
        double step, part;
    };
    const row rows[] = {{1, 62.5, 15.625}, {20, 2000, 500}, {400, 32000, 8000}, {10, 1000, 125}, {0, 62.5, 15.625}};
    for (const row& r : rows) {
        const VST::quendel::envelope_grid g = VST::quendel::envelope_grid_for(1000.0, r.ms_per_pixel);
        EXPECT_DOUBLE_EQ(g.step, r.step) << r.ms_per_pixel;
        EXPECT_DOUBLE_EQ(g.part(), r.part) << r.ms_per_pixel;
    }
}

TEST(FreeEnvelopeDisplay, APressOnEmptySpaceAddsASelectedMarkerThatItsOwnClickKeeps) {
    envelope_rack f;
    f.down(56, y_of(0.8));
    f.driver.advance_ms(50);
    f.up(56, y_of(0.8));
    EXPECT_EQ(f.times(), (std::vector<double>{0, 500, 1000, 2000, 3000}));
    ASSERT_NE(f.at(500), nullptr);
    EXPECT_TRUE(f.at(500)->has(dsp::modifier::marker_selected));
    EXPECT_NEAR(f.at(500)->value, 0.8, 1.0 / 87.0);
    EXPECT_FALSE(f.at(1000)->has(dsp::modifier::marker_selected));

    // In note mode on the nearest part of the grid; exactly between two parts, the later one.
    envelope_rack g;
    g.d().note_mode = true;
    g.d().set_ms_per_pixel(12.5);  // parts of 125 ms, so column 5 lies at 62.5 ms
    g.down(6 + 5, y_of(0.2));
    g.up(6 + 5, y_of(0.2));
    g.down(6 + 13, y_of(0.6));  // 162.5 ms, outside the new marker's box: 125 again, a new level
    g.up(6 + 13, y_of(0.6));
    EXPECT_EQ(g.times(), (std::vector<double>{0, 125, 1000, 2000, 3000}));
    EXPECT_NEAR(g.at(125)->value, 0.6, 1.0 / 87.0);
}

TEST(FreeEnvelopeDisplay, APressAtAMarkersTimeOutsideItsBoxSetsItsLevel) {
    envelope_rack f;
    f.down(x_of(1000), 100);
    f.up(x_of(1000), 100);
    EXPECT_EQ(f.times(), (std::vector<double>{0, 1000, 2000, 3000}));
    EXPECT_NEAR(f.at(1000)->value, 1.0 - 62.0 / 87.0, 1e-6);
    EXPECT_TRUE(f.at(1000)->has(dsp::modifier::marker_selected));
    EXPECT_TRUE(f.at(1000)->has(dsp::modifier::marker_loop_start));
}

TEST(FreeEnvelopeDisplay, QuickClicksDeleteOnlyDeletableMarkers) {
    struct row {
        const char* name;
        double time;
        float level;
        int32_t buttons;
        int32_t held_ms;
        bool deleted;
    };
    const row rows[] = {
        {"399 ms", 3000, 0.0f, kLButton, 399, true},
        {"400 ms", 3000, 0.0f, kLButton, 400, false},
        {"the permanent start", 0, 0.0f, kLButton, 10, false},
        {"the loop start", 1000, 1.0f, kLButton, 10, false},
        {"the loop end", 2000, 0.5f, kLButton, 10, false},
        {"Alt selects three: nothing goes", 2000, 0.5f, kLButton | kAlt, 10, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        envelope_rack f;
        f.down(x_of(r.time), y_of(r.level), r.buttons);
        f.driver.advance_ms(r.held_ms);
        f.up(x_of(r.time), y_of(r.level));
        EXPECT_EQ(f.at(r.time) == nullptr, r.deleted);
        EXPECT_EQ(f.published().size(), r.deleted ? 3u : 4u);
    }
    // Alt: the marker and every later one selected.
    envelope_rack f;
    f.down(x_of(1000), y_of(1.0), kLButton | kAlt);
    EXPECT_EQ(f.m().markers().count_selected(), 3u);
    f.up(x_of(1000), y_of(1.0));
}

TEST(FreeEnvelopeDisplay, DragLocksShiftAndMarkersPassedOver) {
    envelope_rack f;
    const CCoord x = x_of(3000), y = y_of(0.0);
    f.down(x, y);
    f.move(x + 1, y + 1);  // one pixel: nothing opens
    EXPECT_EQ(f.at(3000)->value, 0.0f);
    EXPECT_NE(f.at(3000), nullptr);
    f.move(x + 2, y);  // two across: the time only
    EXPECT_EQ(f.times(), (std::vector<double>{0, 1000, 2000, 3020}));
    f.move(x + 2, y - 10);  // ten rows: the level stays locked once the time is open
    EXPECT_EQ(f.at(3020)->value, 0.0f);
    f.move(x + 2, y - 11);
    EXPECT_NEAR(f.at(3020)->value, 11.0 / 87.0, 1e-6);
    // Shift: levels only, 0.0005 per pixel from where Shift went down.
    f.move(x + 2, y - 11, kLButton | kShift);
    f.move(x + 40, y - 31, kLButton | kShift);
    EXPECT_EQ(f.times(), (std::vector<double>{0, 1000, 2000, 3020}));
    EXPECT_NEAR(f.at(3020)->value, 11.0 / 87.0 + 20 * 0.0005, 1e-6);
    f.up(x + 40, y - 31);

    // A marker passed over goes while it stays passed, and comes back.
    envelope_rack g;
    g.down(x_of(2500), y_of(0.2));
    g.up(x_of(2500), y_of(0.2));
    g.driver.advance_ms(600);
    g.down(x_of(3000), y_of(0.0));
    g.move(x_of(2400), y_of(0.0));
    EXPECT_EQ(g.times(), (std::vector<double>{0, 1000, 2000, 2400}));
    g.move(x_of(3000), y_of(0.0));
    EXPECT_EQ(g.times(), (std::vector<double>{0, 1000, 2000, 2500, 3000}));
    g.up(x_of(3000), y_of(0.0));
}

TEST(FreeEnvelopeDisplay, ALineAndACurveHandle) {
    envelope_rack f;
    // The straight 2000 -> 3000 segment at its 20th column: level 0.4.
    f.down(x_of(2000) + 20, y_of(0.4));
    EXPECT_EQ(f.m().markers().count_selected(), 2u);
    EXPECT_TRUE(f.at(2000)->has(dsp::modifier::marker_selected));
    EXPECT_TRUE(f.at(3000)->has(dsp::modifier::marker_selected));
    f.move(x_of(2000) + 30, y_of(0.4));  // both move
    EXPECT_EQ(f.times(), (std::vector<double>{0, 1000, 2100, 3100}));
    f.up(x_of(2000) + 30, y_of(0.4));

    struct row {
        const char* name;
        CCoord up;
        int32_t buttons;
        float curve;
    };
    // The rising segment's handle (0 -> 1000) at column 50, level 0.5.
    const row rows[] = {{"100 up", 100, kLButton, 100.0f},
                        {"1000 up with Shift", 1000, kLButton | kShift, 50.0f},
                        {"2000 up with Shift", 2000, kLButton | kShift, 100.0f},
                        {"50 down", -50, kLButton, -50.0f}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        envelope_rack g;
        g.down(56, y_of(0.5), r.buttons);
        g.move(56, y_of(0.5) - r.up, r.buttons);
        g.up(56, y_of(0.5) - r.up);
        EXPECT_FLOAT_EQ(g.at(1000)->curve, r.curve);
        EXPECT_EQ(g.times(), (std::vector<double>{0, 1000, 2000, 3000}));
    }
}

TEST(FreeEnvelopeDisplay, TheLoopIsDrawnTwiceWithItsDottedLines) {
    envelope_rack f;
    platform::gui::COffscreenContext image(340, 170, CColor{0, 0, 0, 255});
    f.d().draw(&image);
    const CColor loop = free_envelope_display::loop_line_colour;
    const CColor yellow{255, 255, 0, 255};
    // Dotted verticals at 1000 and 2000 ms, a dotted horizontal at level 0.5 between them.
    for (CCoord x : {x_of(1000), x_of(2000)}) {
        EXPECT_EQ(image.getPixel(x, 60), loop) << x;
        EXPECT_EQ(image.getPixel(x, 100), loop) << x;
    }
    EXPECT_EQ(image.getPixel(x_of(1000) + 2, y_of(0.5)), loop);
    EXPECT_EQ(image.getPixel(x_of(1000) + 40, y_of(0.5)), loop);
    EXPECT_NE(image.getPixel(x_of(1000) + 41, y_of(0.5)), loop);
    // Two handles in the middle column of the loop: the segment's at 0.75, the repeat's at 0.5.
    const auto yellow_near = [&](CCoord x, CCoord y) {
        for (CCoord dx = -1; dx <= 1; ++dx)
            for (CCoord dy = -1; dy <= 1; ++dy)
                if (image.getPixel(x + dx, y + dy) == yellow) return true;
        return false;
    };
    EXPECT_TRUE(yellow_near(x_of(1500), y_of(0.75)));
    EXPECT_TRUE(yellow_near(x_of(1500), y_of(0.5)));
    // No grid outside note mode; in note mode a line at each part (125 ms at this zoom).
    EXPECT_NE(image.getPixel(6 + 12, 120), f.d().grid_colour);
    f.d().note_mode = true;
    f.d().draw(&image);
    EXPECT_EQ(image.getPixel(6 + 12, 120), f.d().grid_colour);
}

TEST(FreeEnvelopeDisplay, ZoomsThatCannotDivideAndTinyDisplays) {
    envelope_rack f;
    for (double z : {0.0, -3.0, std::nan(""), 0.5}) {
        f.d().set_ms_per_pixel(z);
        EXPECT_EQ(f.d().ms_per_pixel, 1.0) << z;
    }
    // An empty list: a press adds the first marker.
    f.m().edit_markers([](dsp::modifier::value_markers& l) { l = flexible_ahdsr_dsp_module::empty_markers(); });
    f.down(6 + 30, y_of(1.0));
    f.up(6 + 30, y_of(1.0));
    EXPECT_EQ(f.times(), (std::vector<double>{30}));
}

// ---- the view -------------------------------------------------------------------------------------

TEST(FlexibleEnvelopeView, TheSelectedMarkersDisplays) {
    envelope_rack f;
    f.v().zoom_to_fit();
    EXPECT_NEAR(f.d().ms_per_pixel, 3000.0 / 321.0, 1e-9);
    EXPECT_NEAR(f.v().get_zoom()->getValue(), 9.35, 0.01);
    EXPECT_EQ(f.d().scroll, 0.0);
    f.d().set_ms_per_pixel(10.0);
    // None selected: disabled.
    f.v().show_selected_marker();
    EXPECT_FALSE(f.v().get_level()->isEnabled());
    // One: its level, time and curve.
    f.down(x_of(2000), y_of(0.5));
    f.up(x_of(2000), y_of(0.5));
    EXPECT_TRUE(f.v().get_level()->isEnabled());
    EXPECT_EQ(shown_text(*f.v().get_level()), "50.0 %");
    EXPECT_FLOAT_EQ(f.v().get_time()->getValue(), 2000.0f);
    EXPECT_EQ(shown_text(*f.v().get_curve()), "0.0 %");
    set_by_user(f.v(), flexible_ahdsr_module_edit_view::tag_level, 0.25f);
    EXPECT_FLOAT_EQ(f.at(2000)->value, 0.25f);
    // Tempo sync: the time as a note value; bipolar: 0.5 shows 0.0 % and stays 0.5.
    set_by_user(f.v(), flexible_ahdsr_module_edit_view::tag_level, 0.5f);
    set_by_user(f.v(), flexible_ahdsr_module_edit_view::tag_sync, 1.0f);
    EXPECT_TRUE(f.d().note_mode);
    EXPECT_EQ(f.v().get_ruler()->note_mode, 1);
    f.down(x_of(1000), y_of(1.0));
    f.up(x_of(1000), y_of(1.0));
    EXPECT_EQ(shown_text(*f.v().get_time()), " 1 / 2");
    f.down(x_of(2000), y_of(0.5));
    f.up(x_of(2000), y_of(0.5));
    set_by_user(f.v(), flexible_ahdsr_module_edit_view::tag_bipolar, 1.0f);
    EXPECT_EQ(shown_text(*f.v().get_level()), "0.0 %");
    EXPECT_FLOAT_EQ(f.at(2000)->value, 0.5f);
    EXPECT_TRUE(f.d().bipolar);
    // Two selected: disabled with their last values, and the level display changes nothing.
    f.down(x_of(1000), y_of(1.0), kLButton | kAlt);
    f.up(x_of(1000), y_of(1.0));
    EXPECT_FALSE(f.v().get_level()->isEnabled());
    set_by_user(f.v(), flexible_ahdsr_module_edit_view::tag_level, 0.1f);
    EXPECT_FLOAT_EQ(f.at(1000)->value, 1.0f);
    EXPECT_FLOAT_EQ(f.at(2000)->value, 0.5f);
}

TEST(FlexibleEnvelopeView, ZoomKeepsTheLeftEdgeUnlessThatScrollsPastTheEnd) {
    struct row {
        double from_zoom, from_scroll, to_zoom, scroll;
    };
    // The default envelope ends at 3000 ms.
    // From 1 ms per pixel at 2900 ms to 2: the end (1501 columns) at the right edge.
    const row rows[] = {{1, 500, 2, 250}, {1, 2000, 10, 0}, {1, 2000, 2, 1000}, {1, 2900, 2, 1179}};
    for (const row& r : rows) {
        envelope_rack f;
        f.d().set_ms_per_pixel(r.from_zoom);
        f.d().scroll = r.from_scroll;
        f.v().get_zoom()->setValue(float(r.to_zoom));
        f.v().valueChanged(nullptr, f.v().get_zoom());
        EXPECT_DOUBLE_EQ(f.d().ms_per_pixel, r.to_zoom);
        EXPECT_DOUBLE_EQ(f.d().scroll, r.scroll) << r.from_scroll;
    }
}

TEST(FlexibleEnvelopeView, APresetUpdatesTheSwitchesAndFits) {
    envelope_rack f;
    f.m().set_envelope_flags(dsp::sampler::flexible_tempo_sync | dsp::sampler::flexible_bipolar);
    f.d().set_ms_per_pixel(50.0);
    f.v().message(0x1003D, nullptr);
    EXPECT_EQ(f.v().control_of(flexible_ahdsr_module_edit_view::tag_sync)->getValue(), 1.0f);
    EXPECT_EQ(f.v().control_of(flexible_ahdsr_module_edit_view::tag_bipolar)->getValue(), 1.0f);
    EXPECT_EQ(f.v().control_of(flexible_ahdsr_module_edit_view::tag_loop)->getValue(), 0.0f);
    EXPECT_TRUE(f.d().bipolar);
    EXPECT_TRUE(f.d().note_mode);
    EXPECT_NEAR(f.d().ms_per_pixel, 3000.0 / 321.0, 1e-9);
}

} // namespace free_envelope_display_tests
