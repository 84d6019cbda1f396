// The import-layout menu: its fifteen items with their short labels and values, the reduced
// list of the MIDI-file page, what prepare checks, and which values it takes.
#include "editor/menus/browser_import_menu.h"

#include <gtest/gtest.h>

#include <vector>

#include "editor/int_menu_rows.h"

namespace {

using editor_test::int_item_row;
using VST::quendel::browser_import_menu;
using import_rows = std::vector<int_item_row>;
constexpr int32_t import_rule = platform::option_menu::separator;

const import_rows import_all_layouts = {
    {"X-Y-Z, 1st vel at the top", "X-Y-Z, 1st vel on top", 0, 0x102},
    {"X-Y-Z, 1st vel at the bottom", "X-Y-Z, 1st vel on bottom", 0, 0x101},
    {"--------", "--------", import_rule, -1},
    {"multi key", "multi key", 0, 0x201},
    {"multi key, with section", "multi key, with section", 0, 0x202},
    {"--------", "--------", import_rule, -1},
    {"chromatic", "chromatic", 4, 0x301},  // checked: the value a new menu holds
    {"chromatic with sections per zone", "chromatic with sections", 0, 0x302},
    {"chromatic white keys", "chromatic white keys", 0, 0x311},
    {"chromatic white keys with sections per zone", "chromatic white sections", 0, 0x312},
    {"chromatic black keys", "chromatic black keys", 0, 0x321},
    {"chromatic black keys with sections per zone", "chromatic black sections", 0, 0x322},
    {"--------", "--------", import_rule, -1},
    {"one key, 1st vel at the top", "one key, 1st vel on top", 0, 0x402},
    {"one key, 1st vel at the bottom", "one key, 1st vel on bottom", 0, 0x401},
};

void import_prepare(browser_import_menu& menu) { menu.prepare(nullptr, {}); }

TEST(BrowserImportMenu, ANewMenuShowsChromaticWithItsFifteenItems) {
    int owner = 0;
    browser_import_menu menu(&owner);
    EXPECT_EQ(menu.get_owner(), &owner);
    EXPECT_EQ(menu.get_reference_count(), 0);
    EXPECT_FALSE(menu.chromatic_only);
    EXPECT_EQ(menu.value, 0x301);
    EXPECT_EQ(menu.get_text(), "chromatic");
    import_prepare(menu);
    EXPECT_EQ(editor_test::int_item_rows(menu), import_all_layouts);
    import_prepare(menu);  // built anew, not appended
    EXPECT_EQ(editor_test::int_item_rows(menu).size(), 15u);
}

TEST(BrowserImportMenu, ChromaticOnlyOffersTheThreePlainChromaticLayouts) {
    browser_import_menu menu(nullptr);
    menu.chromatic_only = true;
    import_prepare(menu);
    EXPECT_EQ(editor_test::int_item_rows(menu), (import_rows{{"chromatic", "chromatic", 4, 0x301},
                                                       {"chromatic white keys", "chromatic white keys", 0, 0x311},
                                                       {"chromatic black keys", "chromatic black keys", 0, 0x321}}));
    menu.chromatic_only = false;
    import_prepare(menu);
    EXPECT_EQ(editor_test::int_item_rows(menu), import_all_layouts);
}

// A layout the reduced list does not hold stays selected and shown, with nothing checked, until
// the owner selects another.
TEST(BrowserImportMenu, AnXYZLayoutStaysThroughChromaticOnlyWithNothingChecked) {
    browser_import_menu menu(nullptr);
    menu.set_value(0x101);
    EXPECT_EQ(menu.get_text(), "X-Y-Z, 1st vel on bottom");
    menu.chromatic_only = true;
    import_prepare(menu);
    for (const int_item_row& r : editor_test::int_item_rows(menu)) EXPECT_EQ(r.flags, 0) << r;
    EXPECT_EQ(menu.value, 0x101);
    EXPECT_EQ(menu.get_text(), "X-Y-Z, 1st vel on bottom");
    menu.set_value(0x311);
    EXPECT_EQ(menu.get_text(), "chromatic white keys");
}

// Values no item holds change nothing: 0 (never a layout), a separator's -1, and 0x302 while
// the reduced list is shown.
TEST(BrowserImportMenu, AValueNoItemHoldsChangesNothing) {
    const struct {
        bool chromatic_only;
        int value;
    } cases[] = {{false, 0}, {false, 0x303}, {true, 0x302}, {true, 0x101}};
    for (const auto& c : cases) {
        browser_import_menu menu(nullptr);
        menu.set_value(0x311);
        menu.chromatic_only = c.chromatic_only;
        import_prepare(menu);
        menu.set_value(c.value);
        EXPECT_EQ(menu.value, 0x311) << c.value;
        EXPECT_EQ(menu.get_text(), "chromatic white keys") << c.value;
    }
}

// Through the pop-up: the long label is chosen, the short one shown; a separator is no choice.
TEST(BrowserImportMenu, ChoosingAnItemShowsItsShortLabel) {
    editor_test::popup_frame f;
    browser_import_menu menu(nullptr);
    f.responder.choose("X-Y-Z, 1st vel at the top");
    EXPECT_TRUE(menu.popup(f.frame, {}));
    EXPECT_EQ(menu.value, 0x102);
    EXPECT_EQ(menu.get_text(), "X-Y-Z, 1st vel on top");
    f.responder.choose("X-Y-Z, 1st vel at the top");  // the selected one again: nothing changes
    menu.popup(f.frame, {});
    EXPECT_EQ(menu.value, 0x102);
    EXPECT_NE(f.responder.last_menu().find("[x] X-Y-Z, 1st vel at the top\n"), std::string::npos);
    // Even when a separator reaches item_selected it selects nothing.
    menu.item_selected(nullptr, menu.items().next_of(menu.items().next_of(menu.items().first())));
    EXPECT_EQ(menu.value, 0x102);
    EXPECT_EQ(menu.get_text(), "X-Y-Z, 1st vel on top");
}

} // namespace
