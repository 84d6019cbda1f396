// The scroll bars: the three-piece handle drawn into the offscreen image (where, how long, cut
// middle tiles, degenerate pieces), the pressed look, the offscreen's lifetime, the hit test by
// style bits 0 and 1, paging at the press, after 500 ms and every 100 ms on the fake clock
// (across the 32-bit wrap), dragging in whole positions while the drawn handle follows the
// pixel, the reset click, the touch slider, and redraws of every slider over a shared model.
#include "controls/slider.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "base/err/exception.h"
#include "bitmap_control_bench.h"

namespace {

using namespace VST::Controls;
using namespace control_bench;
using platform::gui::kBlackCColor;
using platform::gui::kCommand;
using platform::gui::kLButton;
using platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
using platform::gui::kRButton;

constexpr int32_t tag = 7;
constexpr uint32_t horizontal = slider_style::horizontal;
constexpr uint32_t hit_across = slider_style::hit_across;

// A horizontal slider at (10, 10, 210, 30): a track of 200 pixels. The probe handle bitmap holds
// the pieces stacked downward, each cap_width x 20: first end, second end, middle tile.
struct rig {
    explicit rig(int32_t start_ticks = 100000) : b(start_ticks), pieces(gui_test::make_probe_bitmap(10, 60)) {}

    slider* add_horizontal(slider_info& model, int32_t cap_width = 5, uint32_t style_word = horizontal,
                           CCoord width = 200, CBitmap* pressed = nullptr) {
        return b.add(new slider(CRect(10, 10, 10 + width, 30), &b.listener, tag, nullptr, pieces.get(), pressed,
                                CPoint(), false, style_word, 0, cap_width, 20, CPoint(), &model));
    }

    // What each column of the track shows on row 15: 'a' first end, 'b' second end, 'm' middle
    // tile, '-' the black background.
    std::string row_strip(CCoord from = 10, CCoord to = 210, CCoord y = 15) {
        b.driver.render();
        std::string out;
        for (CCoord x = from; x < to; ++x) {
            if (b.driver.pixel(x, y) == kBlackCColor) {
                out += '-';
                continue;
            }
            const CPoint s = b.driver.source_at(x, y);
            out += "abm?"[std::min<int64_t>(s.y / 20, 3)];
        }
        return out;
    }

    size_t reports() const {
        size_t n = 0;
        for (const std::string& e : log())
            if (e.rfind("valueChanged", 0) == 0) ++n;
        return n;
    }

    bench b;
    held<CBitmap> pieces;
};

std::string expected_strip(int64_t track, int64_t start, int64_t length, int64_t piece) {
    std::string s(size_t(track), '-');
    for (int64_t i = 0; i < length; ++i) {
        const int64_t x = start + i;
        if (x < 0 || x >= track) continue;
        s[size_t(x)] = i < piece ? 'a' : i >= length - piece ? 'b' : 'm';
    }
    return s;
}

TEST(slider, DrawsTheThreePiecesWhereTheModelSays) {
    struct row {
        const char* name;
        int64_t first, end, page, position;
        int32_t cap_width;
        int64_t start, length;
    };
    const row rows[] = {
        {"first position", 0, 100, 10, 0, 5, 0, 20},
        {"middle", 0, 100, 10, 45, 5, 90, 20},
        {"last position", 0, 100, 10, 90, 5, 180, 20},
        {"stored beyond the range: pinned to the end", 0, 100, 10, 500, 5, 180, 20},
        {"shorter than 2 x piece + 1: drawn at that minimum", 0, 1000, 10, 0, 5, 0, 11},
        {"last middle tile cut", 0, 100, 10, 0, 7, 0, 20},
        {"one position: the whole track", 0, 10, 10, 0, 5, 0, 200},
    };
    for (const row& r : rows) {
        rig t;
        slider_info model(r.first, r.end, r.page, r.position);
        t.add_horizontal(model, r.cap_width);
        EXPECT_EQ(t.row_strip(), expected_strip(200, r.start, r.length, r.cap_width)) << r.name;
    }
}

TEST(slider, VerticalHandleRunsDownTheTrack) {
    rig t;
    held<CBitmap> pieces(gui_test::make_probe_bitmap(20, 15));
    slider_info model(0, 100, 10, 45);
    t.b.add(new slider(CRect(10, 10, 30, 210), nullptr, tag, nullptr, pieces.get(), nullptr, CPoint(), false, 0, 0,
                       20, 5, CPoint(), &model));
    t.b.driver.render();
    std::string column;
    for (CCoord y = 10; y < 210; ++y) {
        const CPoint s = t.b.driver.source_at(15, y);
        column += t.b.driver.pixel(15, y) == kBlackCColor ? '-' : "abm?"[std::min<int64_t>(s.y / 5, 3)];
    }
    EXPECT_EQ(column, expected_strip(200, 90, 20, 5));
    EXPECT_EQ(t.b.driver.source_at(15, 100), CPoint(5, 0));
}

TEST(slider, DegeneratePiecesAndShortTracksStillFinishDrawing) {
    struct row {
        const char* name;
        int32_t cap_width;
        CCoord width;
        std::string strip;
    };
    const row rows[] = {
        {"pieces of no length draw nothing", 0, 20, std::string(20, '-')},
        {"negative pieces draw nothing", -3, 20, std::string(20, '-')},
        // The 11-pixel minimum handle is pinned to the 8-pixel track's end: its first end
        // piece sticks out on the left, the middle tile is one pixel.
        {"track shorter than the handle", 5, 8, "aambbbbb"},
    };
    for (const row& r : rows) {
        rig t;
        slider_info model(0, 100, 10, 50);
        t.add_horizontal(model, r.cap_width, horizontal, r.width);
        EXPECT_EQ(t.row_strip(10, 10 + r.width), r.strip) << r.name;
    }
}

TEST(slider, PressedHandleShowsWhileTheButtonIsDown) {
    rig t;
    held<CBitmap> pressed(make_solid_bitmap(10, 60, {200, 30, 30, 255}));
    slider_info model(0, 100, 10, 0);
    t.add_horizontal(model, 5, horizontal, 200, pressed.get());
    EXPECT_EQ(t.b.source_at(12, 15), CPoint(2, 5));
    t.b.driver.mouse_down(12, 15);
    t.b.driver.idle();
    EXPECT_EQ(t.b.driver.pixel(12, 15), (CColor{200, 30, 30, 255}));
    t.b.driver.mouse_up(12, 15);
    t.b.driver.idle();
    EXPECT_EQ(t.b.driver.source_at(12, 15), CPoint(2, 5));
}

TEST(slider, OffscreenImageLivesFromTheFirstDrawUntilAResize) {
    rig t;
    slider_info model(0, 100, 10, 0);
    slider* s = t.add_horizontal(model);
    EXPECT_EQ(s->offscreen, nullptr);
    t.b.driver.render();
    auto* first = s->offscreen;
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(s->isDirty());
    t.b.driver.render();
    EXPECT_EQ(s->offscreen, first);
    s->setViewSize(CRect(10, 10, 110, 30));
    EXPECT_EQ(s->offscreen, nullptr);
    EXPECT_TRUE(s->isDirty());
    // The new image has the new size: the handle now fills a 100-pixel track.
    EXPECT_EQ(t.row_strip(10, 110), expected_strip(100, 0, 11, 5));
    ASSERT_NE(s->offscreen, nullptr);
    EXPECT_EQ(s->offscreen->getWidth(), 100);
}

TEST(slider, HitTestByStyleBitsZeroAndOne) {
    // Position 45 of 0..100 with a page of 10: the handle spans 90..110 of the track.
    struct row {
        const char* name;
        uint32_t style;
        CPoint click;
        bool dragging;
        int64_t position;
    };
    const row rows[] = {
        {"horizontal, on the handle", horizontal, {105, 15}, true, 45},
        {"horizontal, its last pixel", horizontal, {119, 15}, true, 45},
        {"horizontal, before it", horizontal, {50, 15}, false, 35},
        {"horizontal, just after it", horizontal, {120, 15}, false, 55},
        {"horizontal with bit 1: the whole height hits", horizontal | hit_across, {50, 15}, true, 45},
        {"vertical without bit 1 never hits", 0, {15, 105}, false, 55},
        {"vertical with bit 1, on the handle", hit_across, {15, 105}, true, 45},
        {"vertical with bit 1, above it", hit_across, {15, 50}, false, 35},
    };
    for (const row& r : rows) {
        rig t;
        slider_info model(0, 100, 10, 45);
        const bool across = (r.style & horizontal) != 0;
        const CRect rect = across ? CRect(10, 10, 210, 30) : CRect(10, 10, 30, 210);
        auto* s = t.b.add(new slider(rect, &t.b.listener, tag, nullptr, t.pieces.get(), nullptr, CPoint(), false,
                                     r.style, 0, across ? 5 : 20, across ? 20 : 5, CPoint(), &model));
        t.b.driver.mouse_down(r.click.x, r.click.y);
        EXPECT_EQ(s->dragging, r.dragging) << r.name;
        EXPECT_EQ(model.position, r.position) << r.name;
        EXPECT_EQ(t.reports(), r.dragging ? 0u : 1u) << r.name;
        EXPECT_EQ(control_tracking, 1) << r.name;
        t.b.driver.mouse_up(r.click.x, r.click.y);
        EXPECT_EQ(joined(log()).find("endEdit tag=7") != std::string::npos, true) << r.name;
    }
}

TEST(slider, HeldClickPagesAtThePressThenAfter500AndEvery100MsOfMoves) {
    // The clock crosses the 32-bit wrap in the middle of the gesture.
    const int32_t start = std::numeric_limits<int32_t>::max() - 300;
    rig t(start);
    slider_info model(0, 100, 10, 45);
    t.add_horizontal(model);
    t.b.driver.mouse_down(30, 15); // before the handle (90..110 of the track)
    EXPECT_EQ(model.position, 35);
    struct step {
        int32_t at; // ms since the press
        CCoord x;
        int64_t position;
    };
    const step steps[] = {
        {0, 31, 35},   {499, 30, 35}, {500, 30, 35}, {501, 30, 25}, {520, 30, 25}, {600, 30, 25},
        {601, 30, 15},
        // The handle now spans 30..50 of the track (frame x 40..60): resting over it pauses the
        // paging while the repeat time runs on.
        {701, 45, 15}, {801, 45, 15},
        {901, 30, 5},  {1001, 12, 0}, {1101, 12, 0}, // the handle now spans frame x 20..40
    };
    int32_t now = 0;
    for (const step& s : steps) {
        t.b.driver.advance_ms(s.at - now);
        now = s.at;
        t.b.driver.mouse_move(s.x, 15, kLButton);
        EXPECT_EQ(model.position, s.position) << "at +" << s.at;
    }
    // No paging without moves, nor after the release.
    t.b.driver.advance_ms(1000);
    EXPECT_EQ(model.position, 0);
    t.b.driver.mouse_up(12, 15);
    t.b.driver.mouse_move(190, 15, kLButton);
    EXPECT_EQ(model.position, 0);
}

TEST(slider, HeldClickAfterTheHandlePagesDown) {
    rig t;
    slider_info model(0, 100, 10, 0);
    t.add_horizontal(model);
    t.b.driver.mouse_down(200, 15);
    EXPECT_EQ(model.position, 10);
    t.b.driver.advance_ms(501);
    t.b.driver.mouse_move(200, 15, kLButton);
    EXPECT_EQ(model.position, 20);
    t.b.driver.mouse_up(200, 15);
}

TEST(slider, DragMovesWholePositionsWhileTheDrawnHandleFollowsThePixel) {
    // 0..100, page 10, at 45: 91 positions over 180 pixels of room; grabbed at frame x 110.
    struct step {
        CCoord x;
        int64_t position;
        size_t reports;
        int64_t drawn_start; // on the track
    };
    const step steps[] = {
        {111, 45, 0, 91},  // one pixel: step 0, but the handle moves
        {112, 46, 1, 92},  // 2 x 91 / 180 = 1
        {113, 46, 1, 93},  // still step 1: no report
        {108, 44, 2, 88},  // -2 pixels: step -1, toward zero
        {290, 90, 3, 180}, // far right: clamped, the handle pinned to the track's end
        {300, 90, 4, 180}, // a new step reports even though the position stays
        {-100, 0, 5, 0},   // far left: pinned to the start
    };
    rig t;
    slider_info model(0, 100, 10, 45);
    t.add_horizontal(model);
    t.b.driver.mouse_down(110, 15);
    for (const step& s : steps) {
        t.b.driver.mouse_move(s.x, 15, kLButton);
        EXPECT_EQ(model.position, s.position) << "x " << s.x;
        EXPECT_EQ(t.reports(), s.reports) << "x " << s.x;
        EXPECT_EQ(t.row_strip(), expected_strip(200, s.drawn_start, 20, 5)) << "x " << s.x;
    }
    t.b.driver.mouse_up(-100, 15);
    // Released: the handle shows the model's position again.
    model.set_position(45);
    EXPECT_EQ(t.row_strip(), expected_strip(200, 90, 20, 5));
}

TEST(slider, TakenOutOfTheTreeMidDragEndsTheGesture) {
    rig t;
    slider_info model(0, 100, 10, 45);
    slider* s = t.add_horizontal(model);
    s->remember();
    t.b.driver.mouse_down(110, 15);
    t.b.driver.mouse_move(130, 15, kLButton);
    ASSERT_TRUE(s->dragging);
    t.b.frame->removeView(s);
    EXPECT_FALSE(s->dragging);
    EXPECT_EQ(control_tracking, 0);
    EXPECT_EQ(log().back(), "endEdit tag=7");
    s->forget();
}

TEST(slider, HandleThatCannotMoveNeverChangesThePosition) {
    struct row {
        const char* name;
        int64_t end, page;
        CCoord width;
    };
    const row rows[] = {
        {"natural handle as long as the track", 10, 10, 200},
        {"minimum handle longer than the track", 100, 10, 8},
    };
    for (const row& r : rows) {
        rig t;
        slider_info model(0, r.end, r.page, 0);
        t.add_horizontal(model, 5, horizontal | hit_across, r.width);
        t.b.driver.mouse_down(12, 15);
        for (CCoord x : {20, 100, 300, -50}) t.b.driver.mouse_move(x, 15, kLButton);
        t.b.driver.mouse_up(-50, 15);
        EXPECT_EQ(model.position, 0) << r.name;
        EXPECT_EQ(model.change_count, 1) << r.name;
    }
}

TEST(slider, CommandClickRestoresTheDefaultAndStartsNoDrag) {
    struct row {
        const char* name;
        uint32_t style;
        float value;
        std::vector<std::string> log;
        uint8_t tracking;
    };
    const row rows[] = {
        {"away from the default", horizontal, 0.0f, {"valueChanged tag=7 v=0.5"}, 0},
        {"at the default", horizontal, 0.5f, {}, 0},
        {"bit 18: an ordinary press", horizontal | style::no_default_click, 0.0f, {"beginEdit tag=7"}, 1},
    };
    for (const row& r : rows) {
        rig t;
        slider_info model(0, 100, 10, 45);
        slider* s = t.add_horizontal(model, 5, r.style);
        s->setDefaultValue(0.5f);
        s->setValue(r.value);
        t.b.driver.mouse_down(105, 15, kLButton | kCommand);
        EXPECT_EQ(log(), r.log) << r.name;
        EXPECT_EQ(control_tracking, r.tracking) << r.name;
        EXPECT_EQ(s->getValue(), r.style & style::no_default_click ? r.value : 0.5f) << r.name;
        EXPECT_EQ(model.position, 45) << r.name;
        t.b.driver.mouse_up(105, 15, kLButton | kCommand);
    }
    // Any press without the left button does nothing either.
    rig t;
    slider_info model(0, 100, 10, 45);
    slider* s = t.add_horizontal(model);
    CPoint where(30, 15);
    EXPECT_EQ(s->onMouseDown(where, kRButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(model.position, 45);
    EXPECT_TRUE(log().empty());
}

TEST(slider, ModelChangedElsewhereRedrawsEverySliderOverItInTheNextPass) {
    rig t;
    slider_info model(0, 100, 10, 0);
    slider* upper = t.add_horizontal(model);
    slider* lower = t.b.add(new slider(CRect(10, 40, 210, 60), nullptr, tag, nullptr, t.pieces.get(), nullptr,
                                       CPoint(), false, horizontal, 0, 5, 20, CPoint(), &model));
    t.b.driver.render();
    EXPECT_FALSE(upper->isDirty());
    EXPECT_FALSE(lower->isDirty());
    model.set_position(45); // as a list scrolling itself would
    EXPECT_TRUE(upper->isDirty());
    EXPECT_TRUE(lower->isDirty());
    t.b.driver.idle();
    EXPECT_EQ(t.b.driver.source_at(100, 15), CPoint(0, 5));
    EXPECT_EQ(t.b.driver.source_at(100, 45), CPoint(0, 5));
    EXPECT_EQ(t.b.driver.pixel(10, 45), kBlackCColor);
    EXPECT_FALSE(upper->isDirty());
    EXPECT_FALSE(lower->isDirty());
}

TEST(dynamic_slider, CarriesItsOwnModelAndRefusesABadRange) {
    held<dynamic_slider> own(new dynamic_slider(CRect(0, 0, 100, 10), nullptr, 1, nullptr, nullptr, nullptr,
                                                CPoint(), false, horizontal, 0, 10, 50, 5, 20, 4, 10, CPoint()));
    EXPECT_EQ(own->model, &own->info);
    EXPECT_EQ(own->info.first_position, 10);
    EXPECT_EQ(own->info.end_position, 50);
    EXPECT_EQ(own->info.positions_per_page, 5);
    EXPECT_EQ(own->info.position, 20);
    EXPECT_EQ(own->cap_width, 4);
    EXPECT_EQ(own->cap_height, 10);
    EXPECT_THROW(new dynamic_slider(CRect(0, 0, 100, 10), nullptr, 1, nullptr, nullptr, nullptr, CPoint(), false,
                                    horizontal, 0, 50, 50, 5, 0, 4, 10, CPoint()),
                 err::runtime_error);
    EXPECT_THROW(new dynamic_slider(CRect(0, 0, 100, 10), nullptr, 1, nullptr, nullptr, nullptr, CPoint(), false,
                                    horizontal, 0, 0, 50, 0, 0, 4, 10, CPoint()),
                 err::runtime_error);
}

TEST(touch_slider, AnyPressGrabsAndThePositionRunsAgainstTheMouse) {
    struct row {
        const char* name;
        uint32_t style;
        std::vector<CPoint> path;
        int64_t position;
        size_t reports;
    };
    const row rows[] = {
        {"10 px right lowers by 10", horizontal, {{50, 15}, {55, 15}, {60, 15}}, 490, 2},
        {"20 px left raises by 20", horizontal, {{150, 15}, {130, 15}}, 520, 1},
        {"back to the press point", horizontal, {{50, 15}, {60, 15}, {50, 15}}, 500, 2},
        {"vertical: down lowers", 0, {{50, 15}, {50, 25}}, 490, 1},
        {"clamped at the first position", horizontal, {{20, 15}, {20 + 700, 15}}, 0, 1},
        {"clamped at the last", horizontal, {{200, 15}, {-1000, 15}}, 900, 1},
    };
    for (const row& r : rows) {
        rig t;
        auto* s = t.b.add(new touch_slider(CRect(10, 10, 210, 30), &t.b.listener, tag, nullptr, nullptr, nullptr,
                                           CPoint(), false, r.style, 0, 0, 1000, 100, 500, 0, 0, CPoint()));
        t.b.driver.mouse_down(r.path.front().x, r.path.front().y);
        EXPECT_TRUE(s->dragging) << r.name;
        EXPECT_EQ(log().front(), "beginEdit tag=7") << r.name;
        for (size_t i = 1; i < r.path.size(); ++i) t.b.driver.mouse_move(r.path[i].x, r.path[i].y, kLButton);
        t.b.driver.mouse_up(r.path.back().x, r.path.back().y);
        EXPECT_EQ(s->info.position, r.position) << r.name;
        EXPECT_EQ(t.reports(), r.reports) << r.name;
        EXPECT_FALSE(s->dragging) << r.name;
        EXPECT_EQ(log().back(), "endEdit tag=7") << r.name;
    }
}

} // namespace
