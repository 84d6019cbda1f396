// The scroll model: its two construction errors, clamping (a page larger than the range pins
// the position to the first one), paging and the change count, a new end or start, and the
// handle geometry, including ranges whose products overflow 64 bits.
#include "controls/slider_info.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "base/err/exception.h"

namespace {

using VST::Controls::slider_info;

constexpr int64_t big = std::numeric_limits<int64_t>::max();

TEST(slider_info, RefusesAnEmptyRangeOrPageWithItsOwnText) {
    const std::string end_text = "slider_info::slider_info() endposition is lower or equal the first position!";
    const std::string page_text = "slider_info::slider_info() _positions_per_page is lower or equal than 0!";
    struct row {
        int64_t first, end, page;
        const std::string& text;
    };
    const row rows[] = {
        {5, 5, 1, end_text}, {6, 5, 1, end_text}, {5, 5, 0, end_text}, // the range is checked first
        {0, 10, 0, page_text}, {0, 10, -3, page_text},
    };
    for (const row& r : rows) {
        try {
            slider_info info(r.first, r.end, r.page, 0);
            ADD_FAILURE() << r.first << ".." << r.end << " page " << r.page << " was accepted";
        } catch (const err::runtime_error& e) {
            EXPECT_EQ(e.what(), r.text) << r.first << ".." << r.end << " page " << r.page;
        }
    }
}

TEST(slider_info, DerivedFieldsAndAnUnclampedStartPosition) {
    const slider_info info(-20, 100, 10, 500);
    EXPECT_EQ(info.span, 120);
    EXPECT_EQ(info.position_limit, 91);
    EXPECT_EQ(info.position_count, 111);
    EXPECT_EQ(info.position, 500);
    EXPECT_EQ(info.change_count, 1);
}

TEST(slider_info, ClampingPinsToTheFirstPositionWhenThePageIsLargerThanTheRange) {
    struct row {
        int64_t first, end, page, value, expected;
    };
    const row rows[] = {
        {0, 100, 10, -5, 0},     {0, 100, 10, 90, 90},     {0, 100, 10, 91, 90},
        {0, 100, 10, big, 90},   {0, 100, 10, -big, 0},    {0, 10, 30, 5, 0},
        {0, 10, 30, -5, 0},      {-5, 10, 30, 7, -5},      {0, 10, 10, 3, 0},
    };
    for (const row& r : rows) {
        slider_info info(r.first, r.end, r.page, 0);
        EXPECT_EQ(info.clamp(r.value), r.expected) << r.first << ".." << r.end << "/" << r.page << " " << r.value;
    }
}

TEST(slider_info, PagingCountsOnlyRealChanges) {
    struct step {
        char op; // 'u' page_up, 'd' page_down, 's' set_position(arg)
        int64_t arg, position;
        int32_t change_count;
    };
    // Starts at 85 in 0..100 with a page of 10: the last position is 90.
    const step steps[] = {
        {'d', 0, 90, 2}, {'d', 0, 90, 2}, {'u', 0, 80, 3}, {'s', 3, 3, 4}, {'u', 0, 0, 5},
        {'u', 0, 0, 5},  {'s', -7, 0, 5}, {'s', big, 90, 6},
    };
    slider_info info(0, 100, 10, 85);
    for (const step& s : steps) {
        if (s.op == 'u') info.page_up();
        if (s.op == 'd') info.page_down();
        if (s.op == 's') info.set_position(s.arg);
        EXPECT_EQ(info.position, s.position) << s.op << " " << s.arg;
        EXPECT_EQ(info.change_count, s.change_count) << s.op << " " << s.arg;
    }
    // An unclamped start position is a change as soon as paging clamps it.
    slider_info far(0, 100, 10, 500);
    far.page_up();
    EXPECT_EQ(far.position, 90);
    EXPECT_EQ(far.change_count, 2);
    // Paging by a page that does not fit the range keeps the first position.
    slider_info wide(0, 10, 30, 0);
    wide.page_down();
    EXPECT_EQ(wide.position, 0);
    EXPECT_EQ(wide.change_count, 1);
}

TEST(slider_info, NewEndIsRaisedToOnePageAndClampsThePosition) {
    struct step {
        int64_t new_end, end, span, limit, count, position;
        int32_t change_count;
    };
    // From 0..100, page 10, position 50.
    const step steps[] = {
        {5, 10, 10, 1, 1, 0, 2},        // raised to first + page; the position follows
        {10, 10, 10, 1, 1, 0, 2},       // the same end: nothing
        {-50, 10, 10, 1, 1, 0, 2},      // raised to the same end again: nothing
        {200, 200, 200, 191, 191, 0, 3},
    };
    slider_info info(0, 100, 10, 50);
    for (const step& s : steps) {
        info.set_end(s.new_end);
        EXPECT_EQ(info.end_position, s.end) << s.new_end;
        EXPECT_EQ(info.span, s.span) << s.new_end;
        EXPECT_EQ(info.position_limit, s.limit) << s.new_end;
        EXPECT_EQ(info.position_count, s.count) << s.new_end;
        EXPECT_EQ(info.position, s.position) << s.new_end;
        EXPECT_EQ(info.change_count, s.change_count) << s.new_end;
    }
    slider_info shrinking(0, 100, 10, 90);
    shrinking.set_end(50);
    EXPECT_EQ(shrinking.position, 40);
}

TEST(slider_info, NewStartKeepsAtLeastOnePage) {
    struct step {
        int64_t new_start, first, span, count, position;
        int32_t change_count;
    };
    // From 0..100, page 10, position 50.
    const step steps[] = {
        {20, 20, 80, 71, 50, 2}, {20, 20, 80, 71, 50, 2},  {95, 90, 10, 1, 90, 3},
        {-50, -50, 150, 141, 90, 4}, {-big, -big, big, big, 90, 5}, // span saturates
    };
    slider_info info(0, 100, 10, 50);
    for (const step& s : steps) {
        info.set_start(s.new_start);
        EXPECT_EQ(info.first_position, s.first) << s.new_start;
        EXPECT_EQ(info.span, s.span) << s.new_start;
        EXPECT_EQ(info.position_count, s.count) << s.new_start;
        EXPECT_EQ(info.position, s.position) << s.new_start;
        EXPECT_EQ(info.change_count, s.change_count) << s.new_start;
    }
}

TEST(slider_info, NewPageSizeKeepsTheEndAndClampsThePosition) {
    struct step {
        int64_t new_page, page, limit, count, position;
        int32_t change_count;
    };
    // From 0..100, page 10, position 85.
    const step steps[] = {
        {10, 10, 91, 91, 85, 1},   // the same page: nothing
        {20, 20, 81, 81, 80, 2},   // a larger page pulls the position back
        {0, 1, 100, 100, 80, 3},   // at least one position per page
        {-4, 1, 100, 100, 80, 3},
        {500, 500, -399, -399, 0, 4}, // a page beyond the range pins the first position
    };
    slider_info info(0, 100, 10, 85);
    for (const step& s : steps) {
        info.set_page_size(s.new_page);
        EXPECT_EQ(info.positions_per_page, s.page) << s.new_page;
        EXPECT_EQ(info.end_position, 100) << s.new_page;
        EXPECT_EQ(info.position_limit, s.limit) << s.new_page;
        EXPECT_EQ(info.position_count, s.count) << s.new_page;
        EXPECT_EQ(info.position, s.position) << s.new_page;
        EXPECT_EQ(info.change_count, s.change_count) << s.new_page;
    }
}

TEST(slider_info, HandleGeometryAcrossTracksPiecesAndRanges) {
    struct row {
        const char* name;
        int64_t first, end, page, track;
        int32_t minimum;
        int64_t at;
        int32_t length;
        int64_t offset;
    };
    const row rows[] = {
        {"one position", 0, 10, 10, 100, 11, 0, 100, 0},
        {"start", 0, 100, 10, 200, 11, 0, 20, 0},
        {"middle", 0, 100, 10, 200, 11, 45, 20, 90},
        {"last", 0, 100, 10, 200, 11, 90, 20, 180},
        {"natural below the minimum", 0, 1000, 10, 200, 21, 990, 21, 179},
        {"truncated toward zero", 0, 1000, 10, 200, 21, 495, 21, 89},
        {"negative first", -50, 50, 10, 110, 1, 40, 11, 99},
        {"track shorter than the handle", 0, 100, 10, 10, 21, 50, 21, 0},
        {"page larger than the range", 0, 10, 30, 100, 5, 0, 300, 0},
        {"product beyond 64 bits", 0, big, 1, 1000, 11, big - 1, 11, 989},
        {"natural length beyond 32 bits", 0, 2, 2, int64_t(1) << 40, 3, 0,
         std::numeric_limits<int32_t>::max(), 0},
    };
    for (const row& r : rows) {
        const slider_info info(r.first, r.end, r.page, r.first);
        EXPECT_EQ(info.get_handle_length(r.track, r.minimum), r.length) << r.name;
        EXPECT_EQ(info.get_handle_offset(r.track, r.minimum, r.at), r.offset) << r.name;
    }
}

TEST(slider_info, DragStepIsZeroWhenTheHandleCannotMove) {
    struct row {
        const char* name;
        int64_t first, end, page, track;
        int32_t minimum;
        int64_t pixels, step;
    };
    const row rows[] = {
        {"one pixel is less than a position", 0, 100, 10, 200, 11, 1, 0},
        {"two pixels", 0, 100, 10, 200, 11, 2, 1},
        {"backwards, toward zero", 0, 100, 10, 200, 11, -2, -1},
        {"the whole room", 0, 100, 10, 200, 11, 180, 91},
        {"one position", 0, 10, 10, 200, 11, 50, 0},
        {"handle longer than the track", 0, 100, 10, 10, 21, 50, 0},
        {"page larger than the range", 0, 10, 30, 200, 11, 50, 0},
        {"product beyond 64 bits", 0, big, 1, 100, 1, int64_t(1) << 40, big},
    };
    for (const row& r : rows) {
        const slider_info info(r.first, r.end, r.page, r.first);
        EXPECT_EQ(info.get_drag_step(r.pixels, r.track, r.minimum), r.step) << r.name;
    }
}

} // namespace
