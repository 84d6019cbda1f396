// The headline over a browser list, driven through the test driver: sort clicks and their
// direction, the 6-pixel line between a click and a drag, moving and resizing columns with the
// fixed "Name" and the bounds, the edge zones, the column menu, the pictures it draws by probe,
// and the redraw that follows the list's horizontal scrolling.
#include "controls/browser_headline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitmap_control_bench.h"
#include "gui/fonts.h"
#include "menu_responder.h"

namespace {

using namespace VST::Controls;
using control_bench::held;
using platform::gui::kLButton;
using platform::gui::kRButton;

// The headline at (6, 10)..(568, 25); headline pieces of a probe picture: caps at (1, 78), the
// sorted look 15 lower, the arrows at (23, 78), the separator at (38, 78).
class recording_headline : public browser_headline {
public:
    recording_headline(browser_display_config& set, slider_info& scroll, CBitmap* background, CBitmap* pieces)
        : browser_headline(CRect(6, 10, 568, 25), nullptr, -569, set, background, pieces, CPoint(6, 61), CPoint(1, 78),
                           0, 7, CPoint(23, 78), 7, platform::gui::test_font_name, 8, CColor{200, 200, 200, 255},
                           CColor{250, 250, 250, 255}, CColor{255, 0, 0, 255}, CPoint(38, 78), nullptr, scroll) {}
    void sort_changed(int32_t id, bool descending) override {
        sorts.push_back(std::to_string(id) + (descending ? " down" : " up"));
    }
    std::vector<std::string> sorts;
};

struct headline_bench {
    control_bench::bench b{100000, CRect(0, 0, 600, 60)};
    gui_test::menu_responder responder;
    platform::ui::scoped_back_end installed{responder};
    browser_display_config columns;
    slider_info scroll{0, 1, 562, 0};
    held<CBitmap> background{gui_test::make_probe_bitmap(600, 120)};
    held<CBitmap> pieces{gui_test::make_probe_bitmap(200, 120)};
    recording_headline* headline = nullptr;

    explicit headline_bench(browser_column_set kind = browser_column_set::layer) {
        fill_browser_columns(columns, kind);
        headline = b.add(new recording_headline(columns, scroll, background.get(), pieces.get()));
    }
    // x in content coordinates of the columns, y inside the headline.
    void click(int64_t x) { b.driver.click(6 + x, 15); }
    void drag(int64_t from, int64_t to) {
        b.driver.drag({CPoint(6 + from, 15), CPoint(6 + (from + to) / 2, 15), CPoint(6 + to, 15)});
    }
    std::vector<std::string> titles() {
        std::vector<browser_column> all;
        columns.get_columns(all);
        std::vector<std::string> out;
        for (const auto& c : all)
            if (c.is_visible()) out.push_back(c.title);
        return out;
    }
};

TEST(browser_headline, SortClicksAndTheirDirections) {
    headline_bench h;
    h.click(100);  // "Name", already the sort column: descending
    h.click(100);
    h.click(500);  // "Last Modified": the direction it had
    h.click(500);
    h.click(100);
    h.click(500);  // kept: descending
    h.click(560);  // right of the last column: nothing sorts
    EXPECT_EQ(h.headline->sorts, (std::vector<std::string>{"0 down", "0 up", "1 up", "1 down", "0 up", "1 down"}));
    std::vector<browser_column> all;
    h.columns.get_columns(all);
    EXPECT_TRUE(all[6].is_sorted());
    EXPECT_FALSE(all[0].is_sorted());
}

TEST(browser_headline, FivePixelsAreAClickSixADrag) {
    const struct {
        int64_t distance;
        size_t sorts;
    } rows[] = {{5, 1}, {-5, 1}, {6, 0}, {-6, 0}};
    for (const auto& r : rows) {
        headline_bench h;
        h.drag(480, 480 + r.distance);
        EXPECT_EQ(h.headline->sorts.size(), r.sorts) << r.distance;
        EXPECT_EQ(h.titles(), (std::vector<std::string>{"Name", "Last Modified"})) << r.distance;
    }
}

TEST(browser_headline, NameIsNeverMovedNorADropTarget) {
    headline_bench h(browser_column_set::section);
    h.columns.toggle_visible(10);  // Name 0..439, Path 439..689, Last Modified 689..801
    h.scroll.set_end(h.columns.get_total_width());
    h.headline->setDirty();
    h.drag(100, 500);  // "Name" is fixed: no drag, and no sort either
    h.drag(500, 100);  // "Path" onto "Name": no target
    EXPECT_TRUE(h.headline->sorts.empty());
    EXPECT_EQ(h.titles(), (std::vector<std::string>{"Name", "Path", "Last Modified"}));
    // Scrolled, "Last Modified" dropped on "Path" lands before it, and back after it.
    h.scroll.set_position(240);
    h.drag(700 - 240, 450 - 240);
    EXPECT_EQ(h.titles(), (std::vector<std::string>{"Name", "Last Modified", "Path"}));
    h.drag(480 - 240, 620 - 240);
    EXPECT_EQ(h.titles(), (std::vector<std::string>{"Name", "Path", "Last Modified"}));
    EXPECT_TRUE(h.headline->sorts.empty());
}

TEST(browser_headline, ResizingStaysInsideTheBoundsAndTheEdgeZone) {
    const struct {
        int64_t press, to;
        int32_t id;
        int64_t width;
    } rows[] = {
        {550, -300, 1, 100},  // "Last Modified" far left: its minimum
        {550, 900, 1, 150},   // far right: its maximum
        {436, 456, 0, 459},   // 3 pixels left of "Name"'s edge resizes "Name"
        {441, 461, 0, 459},   // 2 pixels right of it too
        {442, 462, 1, 112},   // 3 to the right is "Last Modified" itself: a drag, no resize
    };
    for (const auto& r : rows) {
        headline_bench h;
        h.drag(r.press, r.to);
        EXPECT_EQ(h.columns.get_width(r.id), r.width) << r.press << " " << r.to;
        EXPECT_TRUE(h.headline->sorts.empty()) << r.press;
    }
    headline_bench h;
    h.drag(550, 900);
    EXPECT_EQ(h.scroll.end_position, 439 + 150);
}

TEST(browser_headline, TheColumnMenuShowsAndHidesTheOptionalColumns) {
    headline_bench h;
    h.responder.choose("Last Modified");
    h.b.driver.click(106, 15, kRButton);
    EXPECT_EQ(h.responder.last_menu(),
              "[ ] Attributes\n[ ] Author Name\n[ ] Author Notes\n[ ] Author Weblink\n[ ] Categories\n"
              "[ ] Instruments\n[ ] Keywords\n[x] Last Modified\n[ ] Path\n[ ] Product Config\n[ ] Styles\n"
              "[ ] User Notes\n");
    const auto asked = h.responder.menus_asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].x, 106);
    EXPECT_EQ(asked[0].y, 30);  // below the headline by as much as the press lay below its top
    EXPECT_EQ(h.titles(), std::vector<std::string>{"Name"});
    EXPECT_EQ(h.scroll.end_position, 562);
    // "Name" alone: right of its separator the unsorted look.
    EXPECT_EQ(h.b.source_at(6 + 439, 15), CPoint(38, 78 + 5));
    EXPECT_EQ(h.b.source_at(6 + 500, 12), CPoint(1 + 7 + (500 - 440 - 7) % 7, 78 + 2));
    h.responder.choose("Path");
    h.b.driver.click(106, 15, kRButton);
    EXPECT_EQ(h.titles(), (std::vector<std::string>{"Name", "Path"}));
}

TEST(browser_headline, PiecesArrowSeparatorAndTitlesByProbe) {
    headline_bench h;
    h.click(100);  // "Name" descending
    // "Name" (sorted, 439 wide, first: from x 6, one pixel more): the left cap, the middle tiled
    // in steps of 7, the right cap; the separator of the next column covers the extra pixel.
    const struct {
        int64_t x, y;
        CPoint source;
    } pixels[] = {
        {6, 10, {1, 93}},        {12, 24, {7, 107}},       {13, 10, {8, 93}},
        {20, 10, {8, 93}},       {444, 10, {20, 93}},      {435, 11, {8 + (435 - 13) % 7, 94}},
        {6 + 439, 10, {38, 78}}, {6 + 440, 10, {1, 78}},   // the separator, then "Last Modified"
    };
    h.b.driver.render();
    for (const auto& p : pixels) EXPECT_EQ(h.b.driver.source_at(p.x, p.y), p.source) << p.x << "," << p.y;
    // The arrow: 7 wide, ending at 446 + 1 - 4 = 443, the descending image.
    for (int64_t x = 436; x < 443; ++x) EXPECT_EQ(h.b.driver.source_at(x, 12).x, 23 + 7 + (x - 436)) << x;
    h.click(100);
    h.b.driver.render();
    EXPECT_EQ(h.b.driver.source_at(436, 12), CPoint(23, 80));  // ascending
}

TEST(browser_headline, NarrowTitlesAreDroppedAndLongOnesCut) {
    headline_bench h(browser_column_set::section);
    browser_column narrow = browser_column_template("User Notes");
    narrow.flags = 0;
    narrow.width = 3 + 4 + 9;  // 9 pixels of title space: nothing
    narrow.min_width = 0;
    h.columns.add_column(narrow);
    browser_column ten = narrow;
    ten.id = 12;
    ten.width = 3 + 4 + 10;
    ten.title = "AB";
    h.columns.add_column(ten);
    h.b.driver.render();
    // Box glyphs of the test font are 3 pixels wide per 4 of advance at size 8, drawn in the title colour.
    const auto title_pixels = [&h](int64_t left, int64_t right) {
        int n = 0;
        for (int64_t x = left; x < right; ++x)
            for (int64_t y = 10; y < 25; ++y)
                if (h.b.driver.pixel(x, y) == (CColor{200, 200, 200, 255})) ++n;
        return n;
    };
    EXPECT_EQ(title_pixels(6 + 551, 6 + 551 + 16), 0);
    // Off the headline's right edge: scrolled into view.
    h.scroll.set_end(h.columns.get_total_width());
    h.scroll.set_position(100);
    h.b.driver.render();
    EXPECT_EQ(title_pixels(6 + 451, 6 + 451 + 16), 0);
    EXPECT_GT(title_pixels(6 + 467, 6 + 467 + 17), 0);
}

TEST(browser_headline, HorizontalScrollingRedrawsIt) {
    headline_bench h;
    h.b.driver.idle();
    EXPECT_FALSE(h.headline->isDirty());
    h.scroll.set_position(0);  // no change
    EXPECT_FALSE(h.headline->isDirty());
    h.columns.toggle_visible(10);
    h.scroll.set_end(h.columns.get_total_width());
    EXPECT_TRUE(h.headline->isDirty());
    h.b.driver.idle();
    h.scroll.set_position(30);
    EXPECT_TRUE(h.headline->isDirty());
    h.b.driver.idle();
    EXPECT_FALSE(h.headline->isDirty());
    EXPECT_EQ(h.b.source_at(6, 12), CPoint(8 + (30 - 7) % 7, 95));
}

} // namespace
