// The option-menu model: marks, stepping searches, paths, lookups, and the pop-up sequence
// through the headless responder. Trees are compared as dumps.
#include "controls/option_menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/frame.h"
#include "gui_driver.h"
#include "menu_responder.h"

namespace {

using namespace platform::option_menu;
using platform::gui::CFrame;
using platform::gui::CPoint;
using platform::gui::CRect;
using platform::gui::headless_port;

int g_items_destroyed = 0;
int g_menus_deleted = 0;

std::vector<std::string>& log() { return gui_test::event_log(); }

// An int item that counts its destruction.
class counted_item : public menu_item_ex<int> {
public:
    counted_item(const std::string& label, int32_t flags, int value) : menu_item_ex<int>(label, flags, value) {}
    ~counted_item() override { ++g_items_destroyed; }
};

// Logs the pop-up sequence to the shared log; an item action may run on a choice.
class logging_menu : public option_menu_ex<int> {
public:
    explicit logging_menu(int start = -1) : option_menu_ex<int>(start) {}
    ~logging_menu() override { ++g_menus_deleted; }

    node* add(node* parent, const std::string& label, int value, int32_t flags = 0) {
        return append(parent, std::make_unique<counted_item>(label, flags, value));
    }
    void prepare(native_view* view, const CPoint& point) override {
        log().push_back("prepare");
        option_menu_ex<int>::prepare(view, point);
    }
    void item_selected(native_view* view, node* item) override {
        log().push_back("item_selected " + get_item_path_text(item));
        option_menu_ex<int>::item_selected(view, item);
        if (action) action(item);
    }
    void popup_closed() override { log().push_back("popup_closed"); }

    std::function<void(node*)> action;
};

void dump_level(const node_list& list, int depth, std::string& out) {
    for (node* n = list.first(); n; n = list.next_of(n)) {
        const menu_item& item = *n->get();
        out += std::string(size_t(depth) * 2, ' ') + (item.flags & checked ? "[x] " : "[ ] ");
        out += item.flags & separator ? "-----" : item.label;
        if (item.flags & submenu) out += " >";
        if (item.flags & disabled) out += " (disabled)";
        if (item.flags & hidden) out += " (hidden)";
        out += "\n";
        dump_level(n->children(), depth + 1, out);
    }
}

std::string dump(const menu& m) {
    std::string out;
    dump_level(m.items(), 0, out);
    return out;
}

// One, ----, Sub > (Four, Five), Six; the nodes kept by name.
struct sample {
    logging_menu m;
    node *one, *sep, *sub, *four, *five, *six;
    explicit sample(int start = -1) : m(start) {
        one = m.add(nullptr, "One", 1);
        sep = m.add(nullptr, "", -1, separator);
        sub = m.add(nullptr, "Sub", -1, submenu);
        four = m.add(sub, "Four", 4);
        five = m.add(sub, "Five", 5);
        six = m.add(nullptr, "Six", 6);
    }
};

TEST(OptionMenu, PrepareChecksTheValuesPathAndNothingElse) {
    sample s(5);
    s.m.set_checked(s.six, true);
    s.m.set_checked(s.one, true);
    s.m.prepare(nullptr, CPoint());
    EXPECT_EQ(dump(s.m), "[ ] One\n[ ] -----\n[x] Sub >\n  [ ] Four\n  [x] Five\n[ ] Six\n");

    // -1 marks the first item carrying -1: here the separator, which shows nothing.
    sample none(-1);
    none.m.prepare(nullptr, CPoint());
    EXPECT_EQ(dump(none.m), "[ ] One\n[x] -----\n[ ] Sub >\n  [ ] Four\n  [ ] Five\n[ ] Six\n");
}

TEST(OptionMenu, FlagOperationsOverItemsAndRanges) {
    sample s;
    s.m.set_checked_all(s.m.items().first(), nullptr, true);
    s.m.set_enabled_all(s.sub, s.six, false);  // the submenu and its items, not Six
    s.m.set_item_enabled(s.one, false);
    s.m.set_checked(nullptr, true);  // the end: nothing
    s.m.set_enabled(nullptr, false);
    s.m.set_item_enabled(nullptr, false);
    s.m.set_checked_path(nullptr, true);
    EXPECT_EQ(dump(s.m),
              "[x] One (hidden)\n[x] -----\n[x] Sub > (disabled)\n  [x] Four (disabled)\n  [x] Five (disabled)\n"
              "[x] Six\n");
    s.m.set_checked_all(s.m.items().first(), nullptr, false);
    s.m.set_checked_path(s.four, true);
    s.m.set_enabled(s.four, true);
    s.m.set_item_enabled(s.one, true);
    EXPECT_EQ(dump(s.m), "[ ] One\n[ ] -----\n[x] Sub > (disabled)\n  [x] Four\n  [ ] Five (disabled)\n[ ] Six\n");
}

TEST(OptionMenu, SteppingSearchesPassSeparatorsAndDisabledItemsButNotHiddenOnes) {
    logging_menu m;
    node* a = m.add(nullptr, "A", 1);
    m.add(nullptr, "", -1, separator);
    m.add(nullptr, "B", 2, disabled);
    node* sub = m.add(nullptr, "Sub", -1, submenu);
    node* c = m.add(sub, "C", 3);
    node* h = m.add(sub, "H", 4, hidden);
    node* d = m.add(nullptr, "D", 5);
    struct row {
        const char* name;
        bool forward;
        node* current;
        bool found;
        node* expected;
    };
    const row rows[] = {
        {"next after A descends past the separator and B", true, a, false, c},
        {"next after C is the hidden H", true, c, false, h},
        {"next after H leaves the submenu", true, h, false, d},
        {"next after the last selectable is the end", true, d, false, nullptr},
        {"found: the first selectable", true, nullptr, true, a},
        {"previous before D is the hidden H", false, d, false, h},
        {"previous before C passes B and the separator", false, c, false, a},
        {"previous before the first is the end", false, a, false, nullptr},
        {"found backwards: the last selectable", false, nullptr, true, d},
    };
    for (const row& r : rows) {
        bool found = r.found;
        node* got = r.forward ? m.find_next_selectable(m.items().first(), nullptr, r.current, found)
                              : m.find_previous_selectable(m.items().last(), nullptr, r.current, found);
        EXPECT_EQ(got, r.expected) << r.name;
    }
}

TEST(OptionMenu, PathsLookupsAndValues) {
    sample s(6);
    s.five->get()->short_label = "5";
    EXPECT_EQ(menu::get_item_path_text(s.five), "Sub / 5");
    EXPECT_EQ(menu::get_item_path_text(s.five, "|"), "Sub|5");
    EXPECT_EQ(menu::get_item_path_text(s.one), "One");
    EXPECT_EQ(menu::get_item_path_text(nullptr), "");

    // Titles and separators carry values too, and the first in tree order wins.
    EXPECT_EQ(find_item_by_int(s.m, -1), s.sep);
    EXPECT_EQ(find_item_by_int(s.m, 5), s.five);
    EXPECT_EQ(find_item_by_int(s.m, 42), nullptr);
    EXPECT_EQ(find_item_by_int(s.sub, nullptr, -1), s.sub);
    EXPECT_EQ(find_item_by_int(s.one, s.sub, 5), nullptr);  // the range ends before the submenu

    s.m.set_value(5);
    EXPECT_EQ(s.m.value, 5);
    EXPECT_EQ(s.m.get_text(), "5");
    s.m.set_value(42);  // no item holds it
    EXPECT_EQ(s.m.value, 5);
    EXPECT_EQ(s.m.get_text(), "5");
}

TEST(OptionMenu, ClearChildrenDestroysTheRangeWithItsDescendants) {
    g_items_destroyed = 0;
    sample s;
    s.m.clear_children(s.sep, s.six);
    EXPECT_EQ(g_items_destroyed, 4);  // separator, title and its two items
    EXPECT_EQ(dump(s.m), "[ ] One\n[ ] Six\n");
    s.m.clear_children(s.m.items().first(), nullptr);
    EXPECT_EQ(dump(s.m), "");
    EXPECT_EQ(g_items_destroyed, 6);
}

// A frame open on the headless port, with the responder answering its pop-ups.
struct popup_fixture {
    gui_test::gui_driver driver;
    gui_test::menu_responder responder;
    platform::ui::scoped_back_end installed{responder};
    CFrame* frame = new CFrame(CRect(0, 0, 200, 100), std::make_unique<headless_port>(200, 100));
    popup_fixture() {
        driver.attach(frame);
        log().clear();
    }
    ~popup_fixture() { frame->forget(); }
};

TEST(OptionMenu, PopupMapsTheChoiceBackBehindHiddenItemsAndSeparators) {
    popup_fixture f;
    logging_menu m;
    m.add(nullptr, "Hidden", 100, hidden);
    m.add(nullptr, "Init", 1);
    m.add(nullptr, "", -1, separator);
    node* bank = m.add(nullptr, "Bank", -1, submenu);
    m.add(bank, "Gone", 101, hidden);
    m.add(bank, "", -1, separator);
    node* pads = m.add(bank, "Pads", -1, submenu);
    m.add(pads, "Old", 102, hidden);
    m.add(pads, "", -1, separator);
    m.add(pads, "Warm", 2);
    m.add(pads, "Glass", 3);
    struct row {
        const char* choice;  // null: dismissed
        bool chosen;
        std::vector<std::string> expected;
    };
    const row rows[] = {
        {"Init", true, {"prepare", "item_selected Init", "popup_closed"}},
        {"Bank / Pads / Glass", true, {"prepare", "item_selected Bank / Pads / Glass", "popup_closed"}},
        {"Bank / Pads / Warm", true, {"prepare", "item_selected Bank / Pads / Warm", "popup_closed"}},
        {nullptr, false, {"prepare", "popup_closed"}},
    };
    for (const row& r : rows) {
        log().clear();
        if (r.choice)
            f.responder.choose(r.choice);
        else
            f.responder.dismiss();
        EXPECT_EQ(m.popup(f.frame, CPoint(12, 34)), r.chosen) << (r.choice ? r.choice : "dismissed");
        EXPECT_EQ(log(), r.expected);
    }
    const auto asked = f.responder.menus_asked();
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked.back().x, 12);
    EXPECT_EQ(asked.back().y, 34);
}

TEST(OptionMenu, EmptyAndHiddenOnlyMenus) {
    popup_fixture f;
    logging_menu hidden_only;
    hidden_only.add(nullptr, "Secret", 1, hidden);
    EXPECT_FALSE(hidden_only.popup(f.frame, CPoint()));
    EXPECT_EQ(f.responder.menus_asked().size(), 1u);  // an empty pop-up was shown
    EXPECT_EQ(f.responder.last_menu(), "");

    logging_menu empty;
    log().clear();
    EXPECT_FALSE(empty.popup(f.frame, CPoint()));
    EXPECT_EQ(f.responder.menus_asked().size(), 1u);  // nothing shown
    EXPECT_EQ(log(), (std::vector<std::string>{"prepare", "popup_closed"}));

    // A frame never opened has no native view: nothing shown, nothing chosen.
    CFrame* closed = new CFrame(CRect(0, 0, 10, 10), std::unique_ptr<platform::gui::window_port>());
    log().clear();
    f.responder.choose("Init");
    EXPECT_FALSE(empty.popup_unavailable(closed, CPoint()));
    EXPECT_TRUE(log().empty());
    closed->forget();
}

TEST(OptionMenu, AnItemActionMayDropTheLastOutsideReference) {
    popup_fixture f;
    g_items_destroyed = 0;
    g_menus_deleted = 0;
    auto* m = new logging_menu;
    memory::intrusive_ptr<menu> owner(m);
    node* sub = m->add(nullptr, "Sub", -1, submenu);
    m->add(sub, "Item", 1);
    m->add(nullptr, "Other", 2);
    m->action = [&](node*) {
        owner.reset();  // the view that held the menu closes
        EXPECT_EQ(g_menus_deleted, 0);
    };
    f.responder.choose("Sub / Item");
    EXPECT_TRUE(m->popup(f.frame, CPoint()));
    EXPECT_EQ(log(), (std::vector<std::string>{"prepare", "item_selected Sub / Item", "popup_closed"}));
    EXPECT_EQ(g_menus_deleted, 1);
    EXPECT_EQ(g_items_destroyed, 3);
}

// Labels of a level and below, "(" and ")" around children.
std::string labels(const node_list& list) {
    std::string out;
    for (node* n = list.first(); n; n = list.next_of(n)) {
        out += n->get()->label;
        if (!n->children().empty()) out += "(" + labels(n->children()) + ")";
        out += " ";
    }
    return out;
}

TEST(OptionMenu, FindItemIfSearchesPreOrderAndPassesOverOtherValueTypes) {
    menu_ex<std::string> m;
    node* a = m.add_submenu(nullptr, "a", "x");
    node* b = m.add_item(a, "b", "x");
    m.append(nullptr, std::make_unique<menu_item_ex<int>>("int", 0, 7));
    node* c = m.add_item(nullptr, "c", "y");
    const auto equals = [](const char* key) { return [key](const std::string& v) { return v == key; }; };
    EXPECT_EQ(find_item_if<std::string>(m, equals("x")), a);
    EXPECT_EQ(find_item_if<std::string>(a->children().first(), nullptr, equals("x")), b);
    EXPECT_EQ(find_item_if<std::string>(m, equals("y")), c);
    EXPECT_EQ(find_item_if<std::string>(m, equals("z")), nullptr);
    EXPECT_EQ(find_item_if<int>(m, [](int v) { return v == 7; }), m.items().next_of(a));
}

TEST(OptionMenu, ErasingANodeTakesItsSubtreeAndKeepsItsSiblingsInOrder) {
    g_items_destroyed = 0;
    logging_menu m;
    m.add(nullptr, "one", 1);
    node* sub = m.add(nullptr, "sub", 2, submenu);
    m.add(m.add(sub, "inner", 3, submenu), "deep", 4);
    m.add(sub, "leaf", 5);
    node* three = m.add(nullptr, "three", 6);
    m.add(nullptr, "four", 7);
    erase_item_node(m, sub);
    EXPECT_EQ(g_items_destroyed, 4);
    EXPECT_EQ(labels(m.items()), "one three four ");
    erase_item_node(m, three);
    EXPECT_EQ(labels(m.items()), "one four ");
    erase_item_node(m, nullptr);
    EXPECT_EQ(g_items_destroyed, 5);
}

} // namespace

namespace {

// The int items and the tree nodes of every menu come from the two shared pools and go back to
// them with the menu.
TEST(OptionMenu, ItemsAndNodesComeFromTheSharedPools) {
    memory::quick_allocator_impl& items = menu_item_int_allocator().pool();
    memory::quick_allocator_impl& nodes = menu_node_allocator();
    EXPECT_EQ(&menu_item_int_allocator(), &menu_item_int_allocator());
    EXPECT_EQ(menu_item_int_allocator().get_element_size(), sizeof(menu_item_ex<int>));
    EXPECT_GE(nodes.get_block_size(), sizeof(node));
    const int64_t items_before = items.get_bytes_in_use();
    const int64_t nodes_before = nodes.get_bytes_in_use();
    {
        option_menu_ex<int> m(-1);
        for (int i = 0; i < 5; ++i) m.add_item(nullptr, "item", i);
        const int64_t item_bytes = 5 * int64_t(items.get_block_size());
        const int64_t node_bytes = 5 * int64_t(nodes.get_block_size());
        if (&items == &nodes) {
            EXPECT_EQ(items.get_bytes_in_use() - items_before, item_bytes + node_bytes);
        } else {
            EXPECT_EQ(items.get_bytes_in_use() - items_before, item_bytes);
            EXPECT_EQ(nodes.get_bytes_in_use() - nodes_before, node_bytes);
        }
    }
    EXPECT_EQ(items.get_bytes_in_use(), items_before);
    EXPECT_EQ(nodes.get_bytes_in_use(), nodes_before);
}

} // namespace
