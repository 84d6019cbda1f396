// The batch menu: its nineteen items built once, "select batch" hidden from the pop-up, the
// text by the current operation, and the check on it.
#include "editor/menus/browser_batch_option_menu.h"

#include <gtest/gtest.h>

#include <vector>

#include "editor/int_menu_rows.h"

namespace {

using editor_test::int_item_row;
using VST::quendel::browser_batch_option_menu;
using batch_item_rows = std::vector<int_item_row>;
constexpr int32_t batch_rule = platform::option_menu::separator;
constexpr int32_t batch_hidden = platform::option_menu::hidden;

TEST(BrowserBatchMenu, HoldsItsItemsOnceWithSelectBatchHidden) {
    int owner = 0;
    browser_batch_option_menu menu(&owner);
    EXPECT_EQ(menu.get_owner(), &owner);
    EXPECT_EQ(menu.current_operation, 0);
    EXPECT_EQ(menu.get_text(), "select batch");
    const auto item = [](const char* label, int value, int32_t flags = 0) {
        return int_item_row{label, label, flags, value};
    };
    const batch_item_rows expected = {
        item("select batch", 0, batch_hidden),
        item("add attributes", 1),
        item("add categories", 2),
        item("add keywords", 3),
        item("add styles", 15),
        item("add instruments", 17),
        item("--------", -1, batch_rule),
        item("replace attributes", 4),
        item("replace author name", 5),
        item("replace author notes", 6),
        item("replace author weblink", 7),
        item("replace categories", 8),
        item("replace keywords", 9),
        item("replace styles", 16),
        item("replace instruments", 18),
        item("replace product config", 11),
        item("replace user notes", 10),
        item("--------", -1, batch_rule),
        item("update audio file url(s)", 20),
    };
    EXPECT_EQ(editor_test::int_item_rows(menu), expected);
    menu.prepare(nullptr, {});
    batch_item_rows after = editor_test::int_item_rows(menu);
    after[0].flags &= ~platform::option_menu::checked;
    EXPECT_EQ(after, expected) << "never rebuilt";
}

TEST(BrowserBatchMenu, ThePopUpShowsSixteenOperationsAndTwoSeparators) {
    editor_test::popup_frame f;
    browser_batch_option_menu menu(nullptr);
    f.responder.dismiss();
    EXPECT_FALSE(menu.popup(f.frame, {}));
    EXPECT_EQ(f.responder.last_menu(),
              "[ ] add attributes\n[ ] add categories\n[ ] add keywords\n[ ] add styles\n[ ] add instruments\n-----\n"
              "[ ] replace attributes\n[ ] replace author name\n[ ] replace author notes\n"
              "[ ] replace author weblink\n[ ] replace categories\n[ ] replace keywords\n[ ] replace styles\n"
              "[ ] replace instruments\n[ ] replace product config\n[ ] replace user notes\n-----\n"
              "[ ] update audio file url(s)\n");
}

TEST(BrowserBatchMenu, AChoiceIsShownAndCheckedUntilTheOwnerWritesZero) {
    editor_test::popup_frame f;
    browser_batch_option_menu menu(nullptr);
    f.responder.choose("add keywords");
    EXPECT_TRUE(menu.popup(f.frame, {}));
    EXPECT_EQ(menu.current_operation, 3);
    EXPECT_EQ(menu.get_text(), "add keywords");
    f.responder.dismiss();
    menu.popup(f.frame, {});
    EXPECT_NE(f.responder.last_menu().find("[x] add keywords\n"), std::string::npos);
    f.responder.choose("update audio file url(s)");
    menu.popup(f.frame, {});
    EXPECT_EQ(menu.current_operation, 20);
    // The clear button.
    menu.current_operation = 0;
    EXPECT_EQ(menu.get_text(), "select batch");
    f.responder.dismiss();
    menu.popup(f.frame, {});
    EXPECT_EQ(f.responder.last_menu().find("[x]"), std::string::npos);
    // Values no item carries show nothing; a separator's -1 is never an operation.
    for (int value : {12, 13, 14, 19, -1}) {
        menu.current_operation = value;
        EXPECT_EQ(menu.get_text(), "") << value;
    }
}

} // namespace
