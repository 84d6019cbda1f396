// The list display over a small browser, by probe pictures and the test font on the fake
// clock: folder icons and their cut at the view's edge, cells fitted or left empty, the empty
// list, the press table with double presses, modifiers and the icon zone, the wheel, the
// scrolling while something is dragged over it, and the redraws that follow the worker.
#include "editor/browser/browser_display.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "browser_test_kind.h"
#include "gui/drag_container.h"
#include "gui/fonts.h"
#include "gui_driver.h"
#include "probe_bitmap.h"

namespace {

using browser_test::row_names;
using browser_test::test_browser;
using browser_test::wait_idle;
using platform::gui::CBitmap;
using platform::gui::CColor;
using platform::gui::CCoord;
using platform::gui::CFrame;
using platform::gui::CPoint;
using platform::gui::CRect;
using platform::gui::kCommand;
using platform::gui::kLButton;
using platform::gui::kRButton;
using platform::gui::kShift;
using quendel::browser_list_colours;
using strings_list = std::vector<std::string>;

constexpr browser_list_colours colours{
    {10, 10, 10, 255},  {20, 20, 20, 255},  {30, 30, 90, 255},    {200, 200, 200, 255},
    {250, 250, 120, 255}, {40, 40, 40, 255}, {50, 50, 50, 255}, {120, 120, 120, 255},
};

class recording_listener : public VST::Controls::CVSTControlListener {
public:
    void valueChanged(platform::gui::CDrawContext*, platform::gui::CControl*) override {}
    int32_t message(int32_t id, void*) override {
        heard.push_back("message " + std::to_string(id));
        return 0;
    }
    std::vector<std::string> heard;
};

class recording_display : public quendel::basic_browser_display<test_browser> {
public:
    using basic_browser_display::basic_browser_display;
    void preview_item(int32_t row) override { heard->push_back("preview " + std::to_string(row)); }
    void on_file_clicked(int32_t row) override { heard->push_back("file " + std::to_string(row)); }
    void on_item_chosen(int32_t row, int32_t) override { heard->push_back("chosen " + std::to_string(row)); }
    void on_selection_click(int32_t row) override { heard->push_back("selection " + std::to_string(row)); }
    std::vector<std::string>* heard = nullptr;
};

struct display_fixture {
    testing_support::temp_folder tmp;
    gui_test::gui_driver driver;
    CFrame* frame = new CFrame(CRect(0, 0, 600, 200), std::make_unique<platform::gui::headless_port>(600, 200));
    recording_listener listener;
    std::unique_ptr<test_browser> browser;
    CBitmap* icons = gui_test::make_probe_bitmap(60, 30);
    recording_display* display = nullptr;

    display_fixture() { driver.attach(frame); }
    ~display_fixture() {
        frame->forget();
        icons->forget();
        browser.reset();
    }

    void make(const CRect& rect = CRect(0, 0, 551, 96)) {
        browser = std::make_unique<test_browser>(strings_list{tmp.folder("r")});
        VST::Controls::fill_browser_columns(browser->display_config, VST::Controls::browser_column_set::section);
        browser->reset_home_tree();
        EXPECT_TRUE(wait_idle(*browser));
        display = new recording_display(rect, &listener, icons, CPoint(), 0, platform::gui::test_font_name, colours, 8,
                                        *browser, 0x10038, browser->display_config, false);
        display->heard = &listener.heard;
        frame->addView(display);
        driver.idle();
    }
    void settle() {
        EXPECT_TRUE(wait_idle(*browser));
        driver.idle();
    }
    std::string selection() {
        std::vector<test_browser::info_type> rows;
        browser->get_visible_list(rows);
        std::string marks;
        for (const auto& r : rows) marks += (r.flags & files::browser_flag_selected) ? 'x' : '.';
        return marks;
    }
    // Glyph boxes of the text colour along a pixel row, between two x.
    int glyphs(CCoord y, CCoord from, CCoord to, const CColor& ink = colours.text) {
        driver.render();
        int n = 0;
        bool in = false;
        for (CCoord x = from; x < to; ++x) {
            const bool here = driver.pixel(x, y) == ink;
            n += here && !in;
            in = here;
        }
        return n;
    }
};

TEST(browser_display, FolderIconsByStateAndCutAtTheViewsTop) {
    display_fixture f;
    f.tmp.file("r/A/x.qwil", "x");
    f.tmp.folder("r/B");
    f.tmp.file("r/file.qwil", "x");
    f.make();
    f.browser->toggle_folder(0);
    f.settle();
    ASSERT_EQ(row_names(*f.browser), (strings_list{"A", "  x.qwil", "B", "file.qwil"}));
    f.browser->select_row(2);
    f.driver.render();
    EXPECT_EQ(f.driver.source_at(3, 2), CPoint(1, 1));          // open
    EXPECT_EQ(f.driver.source_at(3 + 26, 2 + 10), CPoint(27, 11));
    EXPECT_EQ(f.driver.source_at(3, 32 + 2), CPoint(29, 13));   // closed and selected
    EXPECT_EQ(f.driver.pixel(3 + 27, 2), colours.background);   // 27 pixels wide
    // Scrolled by 5: the icon's top is cut at the view's top and its source moves down.
    f.browser->vertical_scroll.set_end(1000);
    f.browser->vertical_scroll.set_position(5);
    f.driver.render();
    EXPECT_EQ(f.driver.source_at(3, 0), CPoint(1, 4));
    EXPECT_EQ(f.driver.source_at(3, 7), CPoint(1, 11));
}

TEST(browser_display, CellsAreFittedOrLeftEmpty) {
    display_fixture f;
    const std::string long_name = std::string(120, 'L') + ".qwil";
    f.tmp.file("r/" + long_name, "x");
    f.tmp.file("r/short.qwil", "x");
    f.make();
    // "Name" is 439 wide: the text starts 14 in, 3 before the end: 422 pixels, 4 per glyph.
    const int cut = f.glyphs(8, 0, 439);
    EXPECT_LE(cut * 4, 422);
    EXPECT_GT(cut * 4, 422 - 8);
    EXPECT_EQ(f.glyphs(24, 0, 439), 10);  // "short.qwil" whole
    // A path cell ("/", one glyph) with 9 pixels left after its insets shows nothing, with 10 it
    // shows the text.
    for (const auto& [width, empty] : {std::pair{14, true}, std::pair{15, false}}) {
        std::vector<VST::Controls::browser_column> all;
        f.browser->display_config.get_columns(all);
        VST::Controls::browser_display_config narrow;
        for (auto c : all) {
            if (c.id == 10) c.width = width;
            if (c.id == 10) c.flags = 0;
            if (c.id != 1) narrow.add_column(c);
        }
        auto* d = new quendel::basic_browser_display<test_browser>(CRect(0, 100, 551, 196), &f.listener, f.icons,
                                                                   CPoint(), 0, platform::gui::test_font_name, colours,
                                                                   8, *f.browser, 0, narrow, false);
        f.frame->addView(d);
        EXPECT_EQ(f.glyphs(108, 439, 439 + width) == 0, empty) << width;
        f.frame->removeView(d);
    }
}

TEST(browser_display, AnEmptyListDrawsTheBackgroundAndSetsTheEndToTheViewHeight) {
    display_fixture f;
    f.make();
    f.driver.render();
    for (CCoord y : {0, 50, 95}) EXPECT_EQ(f.driver.pixel(100, y), colours.background) << y;
    EXPECT_EQ(f.browser->vertical_scroll.end_position, 96);
    EXPECT_EQ(f.browser->horizontal_scroll.positions_per_page, 551);
    // The wheel over an empty list changes nothing.
    const int32_t count = f.browser->vertical_scroll.change_count;
    EXPECT_TRUE(f.driver.wheel(100, 50, -3.0f));
    EXPECT_EQ(f.browser->vertical_scroll.change_count, count);
}

TEST(browser_display, PressesByTimeRowAndFolder) {
    display_fixture f;
    f.tmp.file("r/Folder/in.qwil", "x");
    for (const char* name : {"m.qwil", "n.qwil"}) f.tmp.file(std::string("r/") + name, "x");
    f.make();
    ASSERT_EQ(row_names(*f.browser), (strings_list{"Folder", "m.qwil", "n.qwil"}));
    const struct {
        int32_t wait_ms;
        CCoord x, y;
        const char* heard;
    } steps[] = {
        {0, 200, 20, "file 1"},
        {399, 200, 20, "chosen 1"},     // 399 ms later on the same row: a double press
        {1000, 200, 20, "file 1"},
        {400, 200, 20, "file 1"},       // 400 ms: two single presses
        {1000, 200, 36, "file 2"},
        {100, 200, 20, "file 1"},       // another row: never a double press
        {1000, 200, 4, "selection 0"},
        {100, 200, 4, "message 65592"}, // the folder opened: the editor hears of it
    };
    for (const auto& s : steps) {
        f.listener.heard.clear();
        f.driver.advance_ms(s.wait_ms);
        f.driver.mouse_down(s.x, s.y);
        f.driver.mouse_up(s.x, s.y);
        f.settle();
        ASSERT_FALSE(f.listener.heard.empty()) << s.heard;
        EXPECT_EQ(f.listener.heard.back(), s.heard) << s.wait_ms << " " << s.y;
    }
    EXPECT_EQ(f.browser->current_path, "/Folder");
    EXPECT_EQ(row_names(*f.browser), (strings_list{"in.qwil"}));
    // A third press right after the double press that opened the folder is a single one.
    f.listener.heard.clear();
    f.driver.advance_ms(100);
    f.driver.mouse_down(200, 4);
    EXPECT_EQ(f.listener.heard, (strings_list{"file 0"}));
}

TEST(browser_display, ModifiersTheIconZoneAndTheRightButton) {
    display_fixture f;
    f.tmp.file("r/F1/x.qwil", "x");
    f.tmp.file("r/F2/y.qwil", "x");
    for (const char* name : {"m.qwil", "n.qwil", "o.qwil", "p.qwil"}) f.tmp.file(std::string("r/") + name, "x");
    f.make(CRect(0, 0, 551, 150));
    // Rows: F1 F2 m n o p, 16 pixels each.
    // Each press on the rows as drawn after the one before.
    const auto press = [&f](int32_t row, int32_t buttons, CCoord x = 200) {
        f.driver.idle();
        f.driver.advance_ms(1000);
        f.driver.mouse_down(x, row * 16 + 8, buttons);
        f.driver.mouse_up(x, row * 16 + 8, buttons);
    };
    const struct {
        int32_t row, buttons;
        const char* marks;
    } steps[] = {
        {2, kLButton, "..x..."},
        {4, kLButton | kCommand, "..x.x."},            // Command toggles
        {5, kLButton | kShift, "..x.xx"},              // Shift extends from the anchor
        {3, kLButton | kShift | kCommand, "..xxxx"},   // both on a file row: toggles
        {3, kLButton | kShift | kCommand, "..x.xx"},
        {1, kLButton | kShift | kCommand, ".xxxxx"},   // both on a folder row: extends
        {4, kLButton, ".xxxxx"},                       // a plain press on a selected row keeps the rest
        {7, kLButton, "......"},                       // below the rows: cleared
        {3, kRButton, "...x.."},                       // selects and previews
    };
    for (const auto& s : steps) {
        press(s.row, s.buttons);
        EXPECT_EQ(f.selection(), s.marks) << s.row << " " << s.buttons;
    }
    EXPECT_EQ(f.listener.heard.back(), "preview 3");
    // The icon zone of the folder row: [3, 30) toggles it, 2 and 30 select it.
    const struct {
        CCoord x;
        bool opens;
    } zone[] = {{2, false}, {3, true}, {29, true}, {30, false}};
    for (const auto& z : zone) {
        press(0, kLButton, z.x);
        f.settle();
        const strings_list rows = row_names(*f.browser);
        EXPECT_EQ(rows.at(1) == "  x.qwil", z.opens) << z.x;
        if (z.opens) {
            press(0, kLButton, z.x);  // closed again
            f.settle();
        }
    }
}

TEST(browser_display, ARowOfTheDisabledKindIsLikeNoRow) {
    display_fixture f;
    f.tmp.file("r/a.qwil", "x");
    f.tmp.file("r/b (Title).title", "");
    f.make();
    ASSERT_EQ(row_names(*f.browser), (strings_list{"a.qwil", "Title"}));
    f.browser->select_row(0);
    f.driver.mouse_down(200, 24);
    EXPECT_EQ(f.selection(), "..");
    EXPECT_EQ(f.browser->get_anchor_row(), -1);
}

TEST(browser_display, TheWheelStaysInsideTheRange) {
    display_fixture f;
    for (int i = 0; i < 10; ++i) f.tmp.file("r/f" + std::to_string(i) + ".qwil", "x");
    f.make();  // 160 rows of pixels in a view of 96
    const struct {
        float distance;
        int64_t position;
    } steps[] = {{-1.0f, 16}, {-2.5f, 56}, {-10.0f, 64}, {1.0f, 48}, {10.0f, 0}, {0.5f, 0}};
    for (const auto& s : steps) {
        f.driver.wheel(100, 50, s.distance);
        EXPECT_EQ(f.browser->vertical_scroll.position, s.position) << s.distance;
    }
}

TEST(browser_display, ADragOverTheTopZoneScrollsAPixelEveryFiveMilliseconds) {
    display_fixture f;
    for (int i = 0; i < 10; ++i) f.tmp.file("r/f" + std::to_string(i) + ".qwil", "x");
    f.make();
    f.browser->vertical_scroll.set_position(50);
    auto* drag = new platform::gui::CDragContainer();
    drag->addFile("/tmp/x.wav");
    f.display->onDragEnter(nullptr, drag, CPoint(100, 10));
    f.driver.advance_ms(23);
    f.driver.idle();
    EXPECT_EQ(f.browser->vertical_scroll.position, 46);
    f.driver.advance_ms(2);  // 3 left over from before, 5 in all: not more than 5
    f.driver.idle();
    EXPECT_EQ(f.browser->vertical_scroll.position, 46);
    f.display->onDragMove(nullptr, drag, CPoint(100, 90));  // the bottom zone: a new start
    f.driver.advance_ms(10);
    f.driver.idle();
    EXPECT_EQ(f.browser->vertical_scroll.position, 48);
    f.display->onDragLeave(nullptr, drag, CPoint(100, 90));
    f.driver.advance_ms(100);
    f.driver.idle();
    EXPECT_EQ(f.browser->vertical_scroll.position, 48);
    drag->forget();
}

TEST(browser_display, IdlePassesDrawOnlyWhatChanged) {
    display_fixture f;
    f.tmp.file("r/a.qwil", "x");
    f.make();
    f.driver.idle();
    f.driver.port()->clear_shown();
    f.driver.idle();
    EXPECT_TRUE(f.driver.port()->shown().empty());
    f.tmp.file("r/b.qwil", "x");
    f.browser->update_visible_tree("/");
    ASSERT_TRUE(wait_idle(*f.browser));
    EXPECT_TRUE(f.display->isDirty());
    f.driver.idle();
    EXPECT_FALSE(f.display->isDirty());
    f.driver.port()->clear_shown();
    f.driver.idle();
    EXPECT_TRUE(f.driver.port()->shown().empty());
    EXPECT_EQ(f.display->get_rows().size(), 2u);
}

} // namespace
