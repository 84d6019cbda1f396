// Drawn alerts and list dialogs, answered by keys and clicks in the headless modal host.
#include "gui/drawn_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace platform::gui;
namespace ui = platform::ui;

const CRect screen(0, 0, 640, 480);

std::string review_path(const std::string& name) {
    std::filesystem::create_directories(OBERLUNE_REVIEW_DIR);
    return std::string(OBERLUNE_REVIEW_DIR) + "/" + name;
}

ui::alert three_buttons() {
    ui::alert a;
    a.title = "Holvo Oberlune";
    a.message = "The program \"Grand Pi\xC3\xA4no\" was changed. Do you want to save the changes before "
                "loading another one? Changes you do not save are lost.";
    a.buttons = {"Save", "Don't Save", "Cancel"};
    a.default_button = 0;
    a.cancel_button = 2;
    return a;
}

ui::list_dialog found_files() {
    ui::list_dialog l;
    l.title = "Request!";
    l.message = "Choose the sample to use:";
    for (int i = 0; i < 12; ++i) l.rows.push_back("/samples/take " + std::to_string(i) + ".wav");
    l.buttons = {"Use", "Cancel"};
    l.default_button = 0;
    l.cancel_button = 1;
    return l;
}

modal_event key(int32_t virtual_key) { return {modal_event::key, {}, virtual_key, 0, 0}; }
modal_event press(CPoint at) { return {modal_event::mouse_down, at, 0, 0, 0}; }
modal_event release(CPoint at) { return {modal_event::mouse_up, at, 0, 0, 0}; }
CPoint middle(const CRect& r) { return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

TEST(DrawnDialog, AlertAnswersByKeysAndClicks) {
    const drawn_dialog layout(three_buttons());
    const CPoint dont_save = middle(layout.button_rect(1));
    const CPoint cancel = middle(layout.button_rect(2));
    struct row {
        const char* name;
        std::vector<modal_event> events;
        int answer;
    };
    const row rows[] = {
        {"Return: the default", {key(VKEY_RETURN)}, 0},
        {"Enter: the default", {key(VKEY_ENTER)}, 0},
        {"Escape: the cancel button", {key(VKEY_ESCAPE)}, 2},
        {"a click", {press(dont_save), release(dont_save)}, 1},
        {"pressed on one button, released on another: nothing", {press(dont_save), release(cancel), key(VKEY_RETURN)}, 0},
        {"a click beside the buttons", {press(CPoint(5, 5)), release(CPoint(5, 5)), key(VKEY_ESCAPE)}, 2},
        {"other keys wait", {key(VKEY_DOWN), key(VKEY_RETURN)}, 0},
        {"the window closes: the cancel button", {modal_event{}}, 2},
        {"the port is lost: the cancel button", {}, 2},
    };
    for (const row& r : rows) {
        headless_modal_host host(screen);
        host.script(r.events);
        EXPECT_EQ(drawn_dialog::run(three_buttons(), host), r.answer) << r.name;
        EXPECT_EQ(host.events_left(), 0u) << r.name;
    }
}

TEST(DrawnDialog, AlertWithoutCancelIgnoresEscapeAndIsDrawn) {
    ui::alert a = three_buttons();
    a.title = "Alert!";
    a.buttons = {"OK"};
    a.cancel_button = -1;
    headless_modal_host host(screen);
    host.script({key(VKEY_ESCAPE), key(VKEY_RETURN)});
    EXPECT_EQ(drawn_dialog::run(a, host), 0);

    headless_modal_host drawn(screen);
    EXPECT_EQ(drawn_dialog::run(three_buttons(), drawn), 2);
    EXPECT_EQ(drawn.last_window().width(), drawn_dialog::least_width);
    EXPECT_TRUE(drawn.save_last_png(review_path("alert_three_buttons.png")));
    // The default button is filled in its colour.
    const drawn_dialog layout(three_buttons());
    const CRect save = layout.button_rect(0);
    EXPECT_EQ(drawn.last_picture()->getPixel(save.left + 3, save.top + 3), (CColor{50, 100, 200, 255}));
    // A message of any length keeps the window to a screen's height.
    ui::alert endless = three_buttons();
    for (int i = 0; i < 12; ++i) endless.message += endless.message;
    EXPECT_LT(drawn_dialog(endless).size().height(), 480);
    // Buttons in order from left to right, inside the window.
    EXPECT_LT(layout.button_rect(0).right, layout.button_rect(1).left);
    EXPECT_LT(layout.button_rect(1).right, layout.button_rect(2).left);
    EXPECT_LE(layout.button_rect(2).right, drawn_dialog::least_width);
}

// However many buttons, each lies whole inside the window, clear of the others, in reading
// order, and a click at its middle answers it: the window widens to put them on one line up to
// its widest, then they go onto lines below.
TEST(DrawnDialog, EveryButtonShowsWholeAndAClickOnItAnswersIt) {
    struct row {
        const char* name;
        std::vector<std::string> buttons;
        CCoord width;  // of the window
        int lines;     // of buttons
    };
    const std::string long_label(120, 'W');
    const row rows[] = {
        {"one", {"OK"}, drawn_dialog::least_width, 1},
        {"three", {"Save", "Don't Save", "Cancel"}, drawn_dialog::least_width, 1},
        {"six, as for a file not found", {"Abort", "Ignore", "Retry", "Find", "Auto Find", "Ignore All"}, 0, 1},
        {"ten", {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine", "Ten"},
         drawn_dialog::most_width, 2},
        {"one wider than the widest window", {long_label, "Cancel"}, drawn_dialog::most_width, 2},
        {"none", {}, drawn_dialog::least_width, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        ui::alert a = three_buttons();
        a.message += " " + a.message;
        a.buttons = r.buttons;
        a.default_button = 0;
        a.cancel_button = -1;
        const drawn_dialog layout(a);
        const CRect window = layout.size();
        if (r.width > 0)
            EXPECT_EQ(window.width(), r.width);
        else
            EXPECT_GT(window.width(), drawn_dialog::least_width);
        EXPECT_LE(window.width(), drawn_dialog::most_width);
        ASSERT_EQ(layout.button_count(), r.buttons.size());
        std::vector<CCoord> tops;
        for (std::size_t i = 0; i < r.buttons.size(); ++i) {
            const CRect b = layout.button_rect(int(i));
            EXPECT_GE(b.left, drawn_dialog::margin) << i;
            EXPECT_LE(b.right, window.right - drawn_dialog::margin) << i;
            EXPECT_LE(b.bottom, window.bottom - drawn_dialog::margin) << i;
            EXPECT_GT(b.width(), 0) << i;
            if (i > 0) {
                const CRect before = layout.button_rect(int(i) - 1);
                EXPECT_TRUE(before.top < b.top || (before.top == b.top && before.right < b.left)) << i;
            }
            if (std::find(tops.begin(), tops.end(), b.top) == tops.end()) tops.push_back(b.top);
            headless_modal_host host(screen);
            host.script({press(middle(b)), release(middle(b))});
            EXPECT_EQ(drawn_dialog::run(a, host), int(i)) << i;
        }
        EXPECT_EQ(int(tops.size()), r.lines);
        if (r.buttons.size() == 6) {
            headless_modal_host host(screen);
            host.script({key(VKEY_RETURN)});
            drawn_dialog::run(a, host);
            EXPECT_TRUE(host.save_last_png(review_path("alert_six_buttons.png")));
        }
    }
}

TEST(DrawnDialog, ListDialogAnswersByKeysAndClicks) {
    const drawn_dialog layout(found_files());
    const CPoint use = middle(layout.button_rect(0));
    const CPoint row2 = middle(layout.row_rect(2));
    struct row {
        const char* name;
        std::vector<modal_event> events;
        ui::list_dialog_answer answer;
    };
    const row rows[] = {
        {"Return with no row", {key(VKEY_RETURN)}, {0, -1}},
        {"down, down, Return", {key(VKEY_DOWN), key(VKEY_DOWN), key(VKEY_RETURN)}, {0, 1}},
        {"up from nothing: the last row", {key(VKEY_UP), key(VKEY_RETURN)}, {0, 11}},
        {"click a row, click Use", {press(row2), release(row2), press(use), release(use)}, {0, 2}},
        {"Escape drops the row", {press(row2), key(VKEY_ESCAPE)}, {1, -1}},
        {"closed", {press(row2), modal_event{}}, {1, -1}},
        {"down past the end stays on the last row",
         {key(VKEY_UP), key(VKEY_DOWN), key(VKEY_RETURN)}, {0, 11}},
    };
    for (const row& r : rows) {
        headless_modal_host host(screen);
        host.script(r.events);
        const ui::list_dialog_answer answer = drawn_dialog::run(found_files(), host);
        EXPECT_EQ(answer.button, r.answer.button) << r.name;
        EXPECT_EQ(answer.row, r.answer.row) << r.name;
    }

    // Scrolled to a chosen row past the visible ones, and drawn.
    headless_modal_host host(screen);
    std::vector<modal_event> downs(10, key(VKEY_DOWN));
    host.script(downs);
    EXPECT_EQ(drawn_dialog::run(found_files(), host).button, 1);
    EXPECT_TRUE(host.save_last_png(review_path("list_dialog.png")));
}

} // namespace
