#include "ui/native_popup_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/scripted_back_end.h"

namespace {

using namespace platform;
using native_popup_menu::node;
namespace flag = native_popup_menu;

node item(std::string label, int32_t flags = 0, std::vector<node> children = {}) {
    return node{std::move(label), flags, nullptr, std::move(children)};
}
node sub(std::string label, std::vector<node> children, int32_t flags = 0) {
    return item(std::move(label), flags | flag::submenu, std::move(children));
}
node line() { return item("ignored", flag::separator | flag::checked); }
node root(std::vector<node> children) { return item("", 0, std::move(children)); }

TEST(NativePopupMenu, LowersTreesToTheEntriesShown) {
    struct row {
        const char* name;
        node tree;
        std::string dump;
    };
    const row rows[] = {
        {"hidden first, between and last",
         root({item("H1", flag::hidden), item("A"), item("H2", flag::hidden), item("B"), item("H3", flag::hidden)}),
         "[ ] A\n[ ] B\n"},
        {"separators ignore their label and bits", root({item("A"), line(), item("B")}), "[ ] A\n-----\n[ ] B\n"},
        {"a checked path", root({sub("Sub", {item("X"), item("Y", flag::checked)}, flag::checked), item("Z")}),
         "[x] Sub >\n  [ ] X\n  [x] Y\n[ ] Z\n"},
        {"disabled entries and titles",
         root({item("A", flag::disabled), sub("S", {item("T")}, flag::disabled), item("C", flag::checked | flag::disabled)}),
         "[ ] A (disabled)\n[ ] S (disabled) >\n  [ ] T\n[x] C (disabled)\n"},
        {"three levels of submenus",
         root({sub("One", {item("h", flag::hidden), sub("Two", {line(), sub("Three", {item("Leaf")})})})}),
         "[ ] One >\n  [ ] Two >\n    -----\n    [ ] Three >\n      [ ] Leaf\n"},
        {"an empty submenu stays a submenu", root({sub("Empty", {item("h", flag::hidden)})}), "[ ] Empty >\n"},
        {"a hidden submenu hides its children", root({sub("S", {item("A")}, flag::hidden), item("B")}), "[ ] B\n"},
        {"labels are passed as they are", root({item("Gr\xC3\xBC\xC3\x9F" "e"), item("bad \xC3(\xFF")}),
         "[ ] Gr\xC3\xBC\xC3\x9F" "e\n[ ] bad \xC3(\xFF\n"},
        {"all hidden: an empty pop-up", root({item("A", flag::hidden)}), ""},
    };
    for (const row& r : rows) {
        const ui::pop_up_menu menu = native_popup_menu::lower(r.tree, 12, 34);
        EXPECT_EQ(native_popup_menu::dump(menu), r.dump) << r.name;
        EXPECT_EQ(menu.x, 12) << r.name;
        EXPECT_EQ(menu.y, 34) << r.name;
        EXPECT_EQ(menu.font_size, 11) << r.name;
    }
}

TEST(NativePopupMenu, MapsIndexPathsBackCountingOnlyShownEntries) {
    const node tree = root({
        item("h0", flag::hidden),                                                    // -
        item("A"),                                                                   // 0
        line(),                                                                      // 1
        item("h1", flag::hidden),                                                    // -
        sub("S", {item("h2", flag::hidden), line(), item("S1"), item("hidden", flag::hidden),
                  sub("T", {item("h3", flag::hidden), item("h4", flag::hidden), item("T1"), item("Td", flag::disabled)})}),
        item("D", flag::disabled),                                                   // 3
        item("B"),                                                                   // 4
    });
    const node& S = tree.children[4];
    struct row {
        ui::menu_choice path;
        const node* expected;
    };
    const row rows[] = {
        {{0}, &tree.children[1]},
        {{4}, &tree.children[6]},
        {{2, 1}, &S.children[2]},
        {{2, 2, 0}, &S.children[4].children[2]},
        {{}, nullptr},          // dismissed
        {{1}, nullptr},         // a separator
        {{2}, nullptr},         // a submenu title
        {{3}, nullptr},         // disabled
        {{2, 2, 1}, nullptr},   // disabled at depth
        {{2, 0}, nullptr},      // separator at depth
        {{5}, nullptr},         // past the end
        {{-1}, nullptr},
        {{0, 0}, nullptr},      // below an entry that has no submenu
        {{2, 3}, nullptr},      // hidden entries are not counted at the end either
    };
    for (const row& r : rows) {
        std::string name;
        for (int i : r.path) name += std::to_string(i) + " ";
        EXPECT_EQ(native_popup_menu::chosen(tree, r.path), r.expected) << name;
    }
}

TEST(NativePopupMenu, AsksTheInstalledBackEnd) {
    ui::scripted_back_end scripted;
    ui::scoped_back_end installed(scripted);
    const node tree = root({item("h", flag::hidden), item("A"), item("B")});

    scripted.queue_menu_answer({1});
    EXPECT_EQ(native_popup_menu::show(tree, 5, 6), &tree.children[2]);
    EXPECT_EQ(native_popup_menu::show(tree, 5, 6), nullptr); // no answer: dismissed
    EXPECT_EQ(scripted.unanswered(), 1);

    // No children: nothing shown. All hidden: an empty pop-up is shown.
    EXPECT_EQ(native_popup_menu::show(root({}), 0, 0), nullptr);
    EXPECT_EQ(scripted.menus_asked().size(), 2u);
    EXPECT_EQ(native_popup_menu::show(root({item("h", flag::hidden)}), 0, 0), nullptr);
    ASSERT_EQ(scripted.menus_asked().size(), 3u);
    EXPECT_TRUE(scripted.menus_asked().back().items.empty());
}

} // namespace
