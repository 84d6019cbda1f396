// The drawn pop-up menu, driven headless: key and mouse tables, placement, scrolling, and
// pictures for review in the build's review folder.
#include "gui/drawn_menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gui/draw_context.h"

namespace {

using namespace platform::gui;
using platform::ui::menu_choice;
using platform::ui::menu_item;
using platform::ui::pop_up_menu;

const CRect screen(0, 0, 400, 300);

menu_item entry(std::string title, bool enabled = true, bool checked = false) {
    menu_item item;
    item.title = std::move(title);
    item.enabled = enabled;
    item.checked = checked;
    return item;
}
menu_item line() {
    menu_item item;
    item.separator = true;
    return item;
}
menu_item submenu(std::string title, std::vector<menu_item> children, bool checked = false) {
    menu_item item = entry(std::move(title), true, checked);
    item.submenu = true;
    item.children = std::move(children);
    return item;
}

// 0 Alpha, 1 ----, 2 Beta (disabled), 3 Gamma, 4 More >, 5 a long label, 6 broken UTF-8
pop_up_menu sample(int x = 20, int y = 20) {
    pop_up_menu menu;
    menu.items = {entry("Alpha"), line(), entry("Beta", false), entry("Gamma"),
                  submenu("More", {entry("Sub one"), line(), entry("Sub two", true, true),
                                   submenu("Deep", {entry("Leaf")}), entry("Off", false)}, true),
                  entry(std::string(400, 'W') + " end"), entry("Br\xFF" "ken \xC3\xBC")};
    menu.x = x;
    menu.y = y;
    return menu;
}

std::string review_path(const std::string& name) {
    std::filesystem::create_directories(OBERLUNE_REVIEW_DIR);
    return std::string(OBERLUNE_REVIEW_DIR) + "/" + name;
}

modal_event key(int32_t virtual_key) { return {modal_event::key, {}, virtual_key, 0, 0}; }
modal_event mouse(modal_event::kind_type kind, CPoint where) { return {kind, where, 0, 0, 0}; }
// The top of the first row of a level: below the up arrow when the level scrolls.
CCoord rows_top(const drawn_menu& menu, std::size_t level) {
    return menu.panel(level).top + drawn_menu::border + (menu.scrolls(level) ? drawn_menu::arrow_height : 0);
}
// The middle of a row of an open level.
CPoint row_point(const drawn_menu& menu, std::size_t level, int32_t row) {
    return CPoint(menu.panel(level).left + 30,
                  rows_top(menu, level) + (row - menu.first_visible_row(level)) * drawn_menu::row_height + 9);
}

TEST(DrawnMenu, Keys) {
    struct row {
        const char* name;
        std::vector<int32_t> keys;
        bool done;
        menu_choice choice;
        std::size_t levels;
    };
    const row rows[] = {
        {"down, down, Return: past the separator and the disabled row", {VKEY_DOWN, VKEY_DOWN, VKEY_RETURN}, true, {3}, 1},
        {"Escape", {VKEY_DOWN, VKEY_ESCAPE}, true, {}, 1},
        {"Return with nothing hot does nothing", {VKEY_RETURN}, false, {}, 1},
        {"up from nothing takes the last row", {VKEY_UP, VKEY_RETURN}, true, {6}, 1},
        {"down stops at the last row", {VKEY_UP, VKEY_DOWN, VKEY_DOWN, VKEY_RETURN}, true, {6}, 1},
        {"right opens a submenu, down skips its separator",
         {VKEY_DOWN, VKEY_DOWN, VKEY_DOWN, VKEY_RIGHT, VKEY_DOWN, VKEY_RETURN}, true, {4, 2}, 2},
        {"left closes it again", {VKEY_DOWN, VKEY_DOWN, VKEY_DOWN, VKEY_RIGHT, VKEY_LEFT}, false, {}, 1},
        {"left on the top level stays", {VKEY_DOWN, VKEY_LEFT}, false, {}, 1},
        {"Return on a title opens it", {VKEY_DOWN, VKEY_DOWN, VKEY_DOWN, VKEY_RETURN}, false, {}, 2},
        {"right on a plain entry does nothing", {VKEY_DOWN, VKEY_RIGHT}, false, {}, 1},
        {"up stops at the first row", {VKEY_DOWN, VKEY_DOWN, VKEY_DOWN, VKEY_RIGHT, VKEY_UP, VKEY_RETURN}, true,
         {4, 0}, 2},
        {"three levels",
         {VKEY_DOWN, VKEY_DOWN, VKEY_DOWN, VKEY_RIGHT, VKEY_DOWN, VKEY_DOWN, VKEY_RIGHT, VKEY_RETURN}, true,
         {4, 3, 0}, 3},
        {"down skips the disabled last entry of a submenu",
         {VKEY_DOWN, VKEY_DOWN, VKEY_DOWN, VKEY_RIGHT, VKEY_DOWN, VKEY_DOWN, VKEY_DOWN, VKEY_RETURN}, false, {}, 3},
    };
    for (const row& r : rows) {
        drawn_menu menu(sample(), screen);
        for (int32_t k : r.keys) menu.handle(key(k));
        EXPECT_EQ(menu.done(), r.done) << r.name;
        EXPECT_EQ(menu.choice(), r.choice) << r.name;
        EXPECT_EQ(menu.open_levels(), r.levels) << r.name;
    }
}

TEST(DrawnMenu, Mouse) {
    struct step {
        modal_event::kind_type kind;
        std::size_t level; // the row of this level, or a point outside when row is -2
        int32_t row;
    };
    using K = modal_event::kind_type;
    struct row {
        const char* name;
        std::vector<step> steps;
        bool done;
        menu_choice choice;
    };
    const row rows[] = {
        {"click on a row", {{K::mouse_down, 0, 3}, {K::mouse_up, 0, 3}}, true, {3}},
        {"press, drag, release", {{K::mouse_down, 0, 0}, {K::mouse_moved, 0, 3}, {K::mouse_up, 0, 3}}, true, {3}},
        {"the release of the opening press chooses nothing", {{K::mouse_up, 0, 3}}, false, {}},
        {"a click outside", {{K::mouse_down, 0, -2}}, true, {}},
        {"a disabled row", {{K::mouse_down, 0, 2}, {K::mouse_up, 0, 2}}, false, {}},
        {"a separator", {{K::mouse_down, 0, 1}, {K::mouse_up, 0, 1}}, false, {}},
        {"hover opens a submenu, click in it", {{K::mouse_moved, 0, 4}, {K::mouse_moved, 1, 2}, {K::mouse_down, 1, 2},
                                                {K::mouse_up, 1, 2}}, true, {4, 2}},
        {"a click on the title keeps the submenu", {{K::mouse_moved, 0, 4}, {K::mouse_down, 0, 4}, {K::mouse_up, 0, 4},
                                                    {K::mouse_moved, 1, 0}, {K::mouse_up, 1, 0}}, true, {4, 0}},
        {"hover elsewhere closes it", {{K::mouse_moved, 0, 4}, {K::mouse_moved, 0, 0}, {K::mouse_down, 0, -2}},
         true, {}},
    };
    for (const row& r : rows) {
        drawn_menu menu(sample(), screen);
        for (const step& s : r.steps) {
            ASSERT_LT(s.level, menu.open_levels()) << r.name;
            menu.handle(mouse(s.kind, s.row == -2 ? CPoint(395, 295) : row_point(menu, s.level, s.row)));
        }
        EXPECT_EQ(menu.done(), r.done) << r.name;
        EXPECT_EQ(menu.choice(), r.choice) << r.name;
    }
}

TEST(DrawnMenu, ModalRunEndsOnEveryWayOut) {
    struct row {
        const char* name;
        std::vector<modal_event> events;
        menu_choice choice;
    };
    const row rows[] = {
        {"chosen", {key(VKEY_DOWN), key(VKEY_RETURN)}, {0}},
        {"Escape", {key(VKEY_DOWN), key(VKEY_ESCAPE), key(VKEY_RETURN)}, {}},
        {"the frame closes", {key(VKEY_DOWN), modal_event{}}, {}},
        {"the port is lost", {key(VKEY_DOWN)}, {}},
        {"click outside", {mouse(modal_event::mouse_down, CPoint(390, 290))}, {}},
    };
    const CRect top_panel = drawn_menu(sample(), screen).panel(0);
    for (const row& r : rows) {
        headless_modal_host host(screen);
        host.script(r.events);
        EXPECT_EQ(drawn_menu::run(sample(), host), r.choice) << r.name;
        EXPECT_EQ(host.windows_opened(), 1) << r.name;
        // The window is the menu's panel, not the screen: the rest stays the host's.
        EXPECT_EQ(host.last_window(), top_panel) << r.name;
    }
}

// The window covers the open panels and nothing else: a submenu widens it to both panels and
// shows only them; closing the submenu shrinks it back.
TEST(DrawnMenu, TheWindowIsExactlyTheOpenPanels) {
    const modal_event open_more[] = {key(VKEY_DOWN), key(VKEY_DOWN), key(VKEY_DOWN), key(VKEY_RIGHT)};
    drawn_menu shape(sample(), screen);
    for (const modal_event& e : open_more) shape.handle(e);
    ASSERT_EQ(shape.open_levels(), 2u);
    const CRect top = shape.panel(0), sub = shape.panel(1);
    const CRect both(std::min(top.left, sub.left), std::min(top.top, sub.top), std::max(top.right, sub.right),
                     std::max(top.bottom, sub.bottom));
    struct row {
        const char* name;
        std::vector<modal_event> events;
        CRect window;
        std::vector<CRect> parts;
    };
    std::vector<modal_event> opened(std::begin(open_more), std::end(open_more));
    std::vector<modal_event> closed = opened;
    closed.push_back(key(VKEY_LEFT));
    const row rows[] = {
        {"the top level alone", {key(VKEY_DOWN)}, top, {top}},
        {"with its submenu", opened, both, {top, sub}},
        {"the submenu closed again", closed, top, {top}},
    };
    for (const row& r : rows) {
        headless_modal_host host(screen);
        host.script(r.events);
        drawn_menu::run(sample(), host);
        EXPECT_EQ(host.last_window(), r.window) << r.name;
        EXPECT_EQ(host.last_parts(), r.parts) << r.name;
        ASSERT_NE(host.last_picture(), nullptr) << r.name;
        EXPECT_EQ(host.last_picture()->getWidth(), r.window.width()) << r.name;
        EXPECT_EQ(host.last_picture()->getHeight(), r.window.height()) << r.name;
        // The panel is drawn at its place in the window: its border at the window's corner.
        EXPECT_EQ(host.last_picture()->getPixel(top.left - r.window.left, top.top - r.window.top),
                  (CColor{120, 120, 120, 255}))
            << r.name;
    }
}

// The top level opens below and right of its point; where the screen ends it flips above or
// left of the point, and where even that does not fit it moves just onto the screen.
TEST(DrawnMenu, TheTopLevelFlipsAtTheScreensEdges) {
    pop_up_menu narrow = sample();
    narrow.items.erase(narrow.items.begin() + 5);  // the long label
    const CRect at_origin = drawn_menu(narrow, screen).panel(0);
    const CCoord w = at_origin.width(), h = at_origin.height();
    struct row {
        const char* name;
        int x, y;
        CRect expected;
        CRect on = screen;
    };
    const CRect low(0, 0, 400, 200);  // too low for the menu above or below its middle
    const row rows[] = {
        {"room below and right", 20, 20, CRect(20, 20, 20 + w, 20 + h)},
        {"near the right edge: left of the point", 390, 20, CRect(390 - w, 20, 390, 20 + h)},
        {"near the bottom: above the point", 20, 290, CRect(20, 290 - h, 20 + w, 290)},
        {"near the bottom right corner: above and left", 395, 295, CRect(395 - w, 295 - h, 395, 295)},
        {"no room either way: moved onto the screen", 20, 100, CRect(20, 200 - h, 20 + w, 200), low},
        {"off the screen: moved onto it", -50, -50, CRect(0, 0, w, h)},
    };
    for (const row& r : rows) {
        pop_up_menu menu = narrow;
        menu.x = r.x;
        menu.y = r.y;
        EXPECT_EQ(drawn_menu(menu, r.on).panel(0), r.expected) << r.name;
    }
}

TEST(DrawnMenu, PanelsStayOnTheScreen) {
    struct row {
        int x, y;
    };
    for (const row& r : {row{0, 0}, row{390, 10}, row{10, 290}, row{-50, -50}, row{399, 299}}) {
        pop_up_menu narrow = sample(r.x, r.y);
        narrow.items.erase(narrow.items.begin() + 5); // the long label
        drawn_menu menu(narrow, screen);
        for (int32_t k : {VKEY_DOWN, VKEY_DOWN, VKEY_DOWN, VKEY_RIGHT, VKEY_DOWN, VKEY_DOWN, VKEY_RIGHT})
            menu.handle(key(k));
        ASSERT_EQ(menu.open_levels(), 3u);
        for (std::size_t level = 0; level < 3; ++level) {
            const CRect& p = menu.panel(level);
            EXPECT_TRUE(p.left >= 0 && p.top >= 0 && p.right <= 400 && p.bottom <= 300)
                << r.x << "," << r.y << " level " << level;
        }
        if (r.x < 100) {
            EXPECT_GT(menu.panel(1).left, menu.panel(0).left) << "opens to the right";
        } else {
            EXPECT_LT(menu.panel(1).left, menu.panel(0).left) << "no room: opens to the left";
        }
    }
}

TEST(DrawnMenu, ALongMenuScrollsAndDrawsOnlyItsVisibleRows) {
    pop_up_menu big;
    for (int i = 0; i < 700; ++i) big.items.push_back(i % 50 == 49 ? line() : entry("Parameter " + std::to_string(i)));
    drawn_menu menu(big, screen);
    COffscreenContext image(400, 300, kWhiteCColor);
    menu.draw(&image);
    ASSERT_TRUE(menu.scrolls(0));
    const int32_t visible =
        int32_t((300 - 2 * drawn_menu::border - 2 * drawn_menu::arrow_height) / drawn_menu::row_height);
    EXPECT_EQ(menu.rows_drawn(), visible);
    EXPECT_LE(menu.panel(0).bottom, 300);
    // The arrows show that it scrolls: grey up at the top, black down at the bottom.
    const CRect& panel = menu.panel(0);
    const CCoord middle = (panel.left + panel.right) / 2;
    const CColor more{20, 20, 20, 255}, end{200, 200, 200, 255};
    const CCoord up_y = panel.top + drawn_menu::border + drawn_menu::arrow_height / 2;
    const CCoord down_y = panel.bottom - drawn_menu::border - drawn_menu::arrow_height / 2;
    EXPECT_EQ(image.getPixel(middle, up_y), end);
    EXPECT_EQ(image.getPixel(middle, down_y), more);
    EXPECT_TRUE(image.savePNG(review_path("menu_long_700.png")));
    // A press on the down arrow pages: the last row seen becomes the first.
    menu.handle(mouse(modal_event::mouse_down, CPoint(middle, down_y)));
    EXPECT_EQ(menu.first_visible_row(0), visible - 1);
    EXPECT_FALSE(menu.done());
    menu.handle(mouse(modal_event::mouse_down, CPoint(middle, up_y)));
    EXPECT_EQ(menu.first_visible_row(0), 0);

    for (int i = 0; i < 120; ++i) menu.handle(key(VKEY_DOWN));
    EXPECT_EQ(menu.hot_row(0), 121); // two separators passed
    EXPECT_EQ(menu.first_visible_row(0), 121 - visible + 1);
    menu.handle(mouse(modal_event::wheel, CPoint(30, 100)));
    menu.handle({modal_event::wheel, CPoint(30, 100), 0, 0, -1000.0f});
    EXPECT_EQ(menu.first_visible_row(0), 700 - visible);
    image.setFillColor(kWhiteCColor);
    image.fillRect(screen);
    menu.draw(&image);
    EXPECT_EQ(menu.rows_drawn(), visible);
    EXPECT_EQ(image.getPixel(middle, up_y), more);
    EXPECT_EQ(image.getPixel(middle, down_y), end);
    EXPECT_TRUE(image.savePNG(review_path("menu_scrolled_700.png")));

    // Opened again with row 400 checked, the menu shows that row.
    big.items[400].checked = true;
    drawn_menu at_value(big, screen);
    EXPECT_LE(at_value.first_visible_row(0), 400);
    EXPECT_GT(at_value.first_visible_row(0) + visible, 400);

    // A click on a scrolled row chooses that row.
    menu.handle(mouse(modal_event::mouse_down, row_point(menu, 0, 690)));
    menu.handle(mouse(modal_event::mouse_up, row_point(menu, 0, 690)));
    EXPECT_EQ(menu.choice(), menu_choice{690});
}

TEST(DrawnMenu, ReviewPictures) {
    struct row {
        const char* file;
        std::vector<int32_t> keys;
    };
    const row rows[] = {
        {"menu_plain.png", {}},
        {"menu_disabled_rows.png", {VKEY_DOWN, VKEY_DOWN}},
        {"menu_checked_path.png", {VKEY_DOWN, VKEY_DOWN, VKEY_DOWN, VKEY_RIGHT, VKEY_DOWN}},
        {"menu_open_submenu.png", {VKEY_DOWN, VKEY_DOWN, VKEY_DOWN, VKEY_RIGHT, VKEY_DOWN, VKEY_DOWN, VKEY_RIGHT}},
    };
    for (const row& r : rows) {
        drawn_menu menu(sample(), screen);
        for (int32_t k : r.keys) menu.handle(key(k));
        COffscreenContext image(400, 300, CColor{60, 60, 70, 255});
        menu.draw(&image);
        EXPECT_TRUE(image.savePNG(review_path(r.file))) << r.file;
        // The long label was cut inside its panel: nothing drawn right of it.
        EXPECT_EQ(image.getPixel(menu.panel(0).right + 1, menu.panel(0).top + 5), (CColor{60, 60, 70, 255})) << r.file;
    }
}

} // namespace
