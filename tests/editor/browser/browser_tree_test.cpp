// The common browser model on small folders the tests write: path lookups, headline paths,
// the history, the visible list in its browse and search forms, the row operations, collecting
// the selected files and sorting. The worker fills the tree; every test waits for it to be idle
// before it looks.
#include "editor/browser/browser_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "browser_test_kind.h"

namespace {

using browser_test::row_names;
using browser_test::test_browser;
using browser_test::test_row;
using browser_test::wait_idle;
using strings_list = std::vector<std::string>;

struct tree_fixture {
    testing_support::temp_folder tmp;

    // A browser over the folders (relative to the fixture), its first scan done.
    std::unique_ptr<test_browser> make(const strings_list& roots) {
        strings_list absolute;
        for (const std::string& r : roots) absolute.push_back(tmp.folder(r));
        auto browser = std::make_unique<test_browser>(absolute);
        browser->reset_home_tree();
        EXPECT_TRUE(wait_idle(*browser));
        return browser;
    }
    void settle(test_browser& b) {
        EXPECT_TRUE(wait_idle(b));
        b.rebuild_visible_list();
    }
};

TEST(browser_tree, PathLookupsNameOneNodeOrNone) {
    tree_fixture f;
    f.tmp.file("a/Strings/Solo/violin.qwil", "v");
    f.tmp.file("a/Strings/cello.qwil", "c");
    auto b = f.make({"a"});
    b->toggle_folder(0);
    EXPECT_TRUE(wait_idle(*b));
    EXPECT_EQ(row_names(*b), (strings_list{"Strings", "  cello.qwil", "  Solo"}));
    platform::sys::scoped_lock<platform::sys::critical_region> hold(b->get_region());
    EXPECT_EQ(b->find_node("/"), &b->get_root());
    auto* solo = b->find_node("Strings/Solo");
    ASSERT_NE(solo, nullptr);
    EXPECT_EQ(b->find_node("/Strings/Solo"), solo);
    EXPECT_EQ(b->find_node("/Strings/Solo/"), solo);
    const char* none[] = {"/Strings/cello.qwil", "/Strings/cello.qwil/x", "/strings", "/Nothing", "/Strings/Solo/viola"};
    for (const char* path : none) EXPECT_EQ(b->find_node(path), nullptr) << path;
}

TEST(browser_tree, OfTwoSiblingFoldersOfOneNameTheLookupFindsTheFirst) {
    tree_fixture f;
    f.tmp.file("a/Strings/cello.qwil", "c");
    f.tmp.file("b/Strings/viola.qwil", "w");
    auto b = f.make({"a", "b"});
    // Equal names go before the one found first: the second root's folder comes first.
    platform::sys::scoped_lock<platform::sys::critical_region> hold(b->get_region());
    ASSERT_EQ(b->get_root().children.size(), 2u);
    auto* strings = b->find_node("/Strings");
    ASSERT_NE(strings, nullptr);
    EXPECT_EQ(strings, b->get_root().children[0].get());
    EXPECT_EQ(strings->item->file.get_path(), f.tmp / "b/Strings");
}

TEST(browser_tree, HeadlinePaths) {
    const struct {
        const char* path;
        const char* headline;
    } rows[] = {{"/", "/"}, {"/Strings", "/ Strings"}, {"/a/", "/"}, {"/Strings/Solo", "/ Solo"}, {"plain", "/"}};
    for (const auto& r : rows) EXPECT_EQ(files::browser_headline_path(r.path), r.headline) << r.path;
}

TEST(browser_tree, HistoryBackForwardAndNavigationToTheSamePath) {
    tree_fixture f;
    f.tmp.file("r/A/a.qwil", "a");
    f.tmp.file("r/B/b.qwil", "b");
    f.tmp.file("r/C/c.qwil", "c");
    auto b = f.make({"r"});
    b->go_back();  // at 0: nothing
    EXPECT_EQ(b->current_path, "/");
    b->open_path("/A");
    b->open_path("/B");
    EXPECT_EQ(b->headline_path, "/ B");
    b->go_forward();  // at the end: nothing
    EXPECT_EQ(b->current_path, "/B");
    b->go_back();
    EXPECT_EQ(b->current_path, "/A");
    EXPECT_TRUE(b->can_go_forward());
    b->open_path("/C");  // drops "/B"
    EXPECT_EQ((strings_list{"/", "/A", "/C"}), b->history);
    EXPECT_FALSE(b->can_go_forward());
    EXPECT_TRUE(wait_idle(*b));
    // The current path again posts nothing: no generation raised, no job.
    const uint64_t generation = b->get_generation();
    const uint64_t jobs = b->get_jobs_run();
    b->navigate_to("/C");
    b->navigate_to("/C/c.qwil");  // a file: not a folder path
    EXPECT_EQ(b->get_generation(), generation);
    EXPECT_TRUE(wait_idle(*b));
    EXPECT_EQ(b->get_jobs_run(), jobs);
    EXPECT_EQ(b->current_path, "/C");
    EXPECT_EQ(row_names(*b), (strings_list{"c.qwil"}));
}

TEST(browser_tree, TitledSeparatorsIndentTheRowsAfterThem) {
    tree_fixture f;
    f.tmp.file("r/1 first.qwil", "x");
    f.tmp.file("r/2 Strings (Ensembles).title", "");
    f.tmp.file("r/3 strings.qwil", "x");
    f.tmp.file("r/4 break.line", "");
    f.tmp.file("r/5 Folder/inside.qwil", "x");
    f.tmp.file("r/6 last.qwil", "x");
    f.tmp.file("r/7 refused.qwil", "rejected");
    auto b = f.make({"r"});
    b->set_row_selected(0);
    {
        // Open "5 Folder": it follows its row one level deeper.
        const int32_t folder_row = 4;
        const strings_list before = row_names(*b);
        ASSERT_GT(before.size(), std::size_t(folder_row)) << testing::PrintToString(before);
        ASSERT_EQ(before[std::size_t(folder_row)], "  5 Folder");
        b->toggle_folder(folder_row);
    }
    f.settle(*b);
    EXPECT_EQ(row_names(*b), (strings_list{"1 first.qwil", "Ensembles", "  3 strings.qwil", "4 break.line",
                                           "  5 Folder", "    inside.qwil", "  6 last.qwil"}));
    // Search mode: flat, without folders and separators.
    b->set_search_string("in");
    f.settle(*b);
    EXPECT_EQ(row_names(*b), (strings_list{"3 strings.qwil", "inside.qwil"}));
}

TEST(browser_tree, DescendingReversesTheRowsWithoutComparing) {
    tree_fixture f;
    for (const char* name : {"b.qwil", "a.qwil", "c.qwil"}) f.tmp.file(std::string("r/") + name, "x");
    auto b = f.make({"r"});
    static int comparisons = 0;
    b->comparator = [](const browser_test::test_item& x, const browser_test::test_item& y) {
        ++comparisons;
        return strings::compare_no_case_lexical(x.path, y.path) < 0;
    };
    b->set_sort_order(0, false);  // a new column: sorted once
    EXPECT_EQ(row_names(*b), (strings_list{"a.qwil", "b.qwil", "c.qwil"}));
    comparisons = 0;
    b->set_sort_order(0, true);
    EXPECT_EQ(comparisons, 0);
    EXPECT_EQ(row_names(*b), (strings_list{"c.qwil", "b.qwil", "a.qwil"}));
    b->set_sort_order(0, true);  // the same again: nothing at all
    EXPECT_EQ(comparisons, 0);
}

TEST(browser_tree, EqualKeysKeepTheirOrderWhenSorted) {
    tree_fixture f;
    // Equal under a comparator that reads the first letter only; inserted in the default order.
    for (const char* name : {"a1.qwil", "b1.qwil", "a2.qwil", "b2.qwil", "a3.qwil"}) f.tmp.file(std::string("r/") + name, "x");
    auto b = f.make({"r"});
    b->comparator = [](const browser_test::test_item& x, const browser_test::test_item& y) {
        return x.name[0] > y.name[0];
    };
    b->set_sort_order(5, false);
    EXPECT_EQ(row_names(*b), (strings_list{"b1.qwil", "b2.qwil", "a1.qwil", "a2.qwil", "a3.qwil"}));
}

TEST(browser_tree, AMissingItemStaysHiddenUntilTheHomeTreeIsRebuilt) {
    tree_fixture f;
    const std::string gone = f.tmp.file("r/gone.qwil", "x");
    f.tmp.file("r/kept.qwil", "x");
    auto b = f.make({"r"});
    std::filesystem::remove(gone);
    b->refresh();
    f.settle(*b);
    EXPECT_EQ(row_names(*b), (strings_list{"kept.qwil"}));
    f.tmp.file("r/gone.qwil", "x");
    b->refresh();
    f.settle(*b);
    EXPECT_EQ(row_names(*b), (strings_list{"kept.qwil"}));
    b->reset_home_tree();
    f.settle(*b);
    EXPECT_EQ(row_names(*b), (strings_list{"gone.qwil", "kept.qwil"}));
}

TEST(browser_tree, RowOperations) {
    tree_fixture f;
    for (const char* name : {"a.qwil", "b.qwil", "c.qwil", "d.qwil"}) f.tmp.file(std::string("r/") + name, "x");
    auto b = f.make({"r"});
    const auto selected = [&b] {
        std::vector<test_row> rows;
        b->get_visible_list(rows);
        std::string marks;
        for (const test_row& r : rows) marks += (r.flags & files::browser_flag_selected) ? 'x' : '.';
        return marks;
    };
    struct step {
        const char* op;
        int32_t row;
        const char* marks;
        int32_t anchor;
    } steps[] = {
        {"extend", 2, "....", -1},  // no anchor: nothing
        {"select", 1, ".x..", 1},   {"extend", 1, ".x..", 1},  // the anchor itself: nothing
        {"extend", 4, ".x..", 1},   // past the end: nothing
        {"extend", 3, ".xxx", 1},   {"toggle", 2, ".x.x", 2}, {"extend", 0, "xxxx", 2},
        {"select", 7, "xxxx", 2},   // invalid: nothing
        {"select", 0, "x...", 0},
    };
    for (const step& s : steps) {
        if (std::string(s.op) == "select") b->select_row(s.row);
        if (std::string(s.op) == "extend") b->extend_selection(s.row);
        if (std::string(s.op) == "toggle") b->toggle_row_selection(s.row);
        EXPECT_EQ(selected(), s.marks) << s.op << " " << s.row;
        EXPECT_EQ(b->anchor_row, s.anchor) << s.op << " " << s.row;
    }
    // toggle_folder on a file row changes no flag but clears the selection and rebuilds.
    b->toggle_folder(1);
    EXPECT_EQ(selected(), "....");
    EXPECT_EQ(b->anchor_row, -1);
}

TEST(browser_tree, ARowSeenBeforeTheListChangedIsFoundAgainOrLeftAlone) {
    tree_fixture f;
    for (const char* name : {"m.qwil", "n.qwil"}) f.tmp.file(std::string("r/") + name, "x");
    auto b = f.make({"r"});
    std::vector<test_row> seen;
    b->get_visible_list(seen);
    // Rows inserted above: the row the caller saw moves down, and it is the one selected.
    for (const char* name : {"a.qwil", "b.qwil"}) f.tmp.file(std::string("r/") + name, "x");
    b->refresh();
    EXPECT_TRUE(wait_idle(*b));
    b->select_row(0, &seen[0]);
    std::vector<test_row> now;
    b->get_visible_list(now);
    ASSERT_EQ(now.size(), 4u);
    EXPECT_EQ(now[2].item->name, "m.qwil");
    EXPECT_TRUE(now[2].flags & files::browser_flag_selected);
    EXPECT_FALSE(now[0].flags & files::browser_flag_selected);
    // After a new home tree the row is gone: nothing is selected, nothing read freed memory.
    browser_test::gate_hook hook;
    b->set_scan_hook(&hook);
    hook.hold_at("a.qwil");
    b->reset_home_tree();
    ASSERT_TRUE(hook.wait_arrived());
    b->select_row(0, &seen[1]);
    EXPECT_EQ(seen[1].item->name, "n.qwil");
    hook.release();
    EXPECT_TRUE(wait_idle(*b));
    b->set_scan_hook(nullptr);
    b->get_visible_list(now);
    for (const test_row& r : now) EXPECT_FALSE(r.flags & files::browser_flag_selected) << r.item->name;
}

TEST(browser_tree, SelectedFilesCollectOpenFoldersOnceAndSelfLinksFourTimes) {
    tree_fixture f;
    f.tmp.file("r/A/one.qwil", "x");
    f.tmp.file("r/A/two.qwil", "x");
    f.tmp.file("r/B/three.qwil", "x");
    f.tmp.file("r/z.qwil", "x");
    std::filesystem::create_directory_symlink(f.tmp / "r/B", f.tmp / "r/B/self");
    auto b = f.make({"r"});
    // "A" opened and selected, with its rows selected as well: collected once.
    b->toggle_folder(0);
    f.settle(*b);
    ASSERT_EQ(row_names(*b), (strings_list{"A", "  one.qwil", "  two.qwil", "B", "z.qwil"}));
    b->select_row(0);
    b->extend_selection(2);
    b->toggle_row_selection(4);
    std::vector<files::filepath> chosen;
    b->get_selected_files(chosen);
    std::vector<std::string> names;
    for (const auto& c : chosen) names.push_back(c.get_name());
    EXPECT_EQ(names, (strings_list{"one.qwil", "two.qwil", "z.qwil"}));
    // "B" holds a link to itself: its file is collected four times (three links deep).
    b->select_row(3);
    chosen.clear();
    b->get_selected_files(chosen);
    names.clear();
    for (const auto& c : chosen) names.push_back(c.get_name());
    EXPECT_EQ(names, (strings_list(4, "three.qwil")));
}

TEST(browser_tree, ACollectionThroughALinkToAHugeFolderOrALoopStopsAtItsBoundAndSaysSo) {
    tree_fixture f;
    // A stand-in for a system folder behind a link: more entries than a collection reads.
    const std::size_t huge = files::browser_walk_bound::max_entries + 2000;
    for (std::size_t i = 0; i < huge; ++i) f.tmp.file("system/d" + std::to_string(i % 4) + "/f" + std::to_string(i), "");
    f.tmp.file("r/C/mine.qwil", "x");
    std::filesystem::create_directory_symlink(f.tmp / "system", f.tmp / "r/C/system");
    std::filesystem::create_directory_symlink(f.tmp / "r/C", f.tmp / "r/C/loop");
    f.tmp.file("r/D/a.qwil", "x");
    auto b = f.make({"r"});
    ASSERT_EQ(row_names(*b), (strings_list{"C", "D"}));
    std::vector<files::filepath> chosen;
    b->select_row(0);
    EXPECT_FALSE(b->get_selected_files(chosen));
    EXPECT_LE(chosen.size(), files::browser_walk_bound::max_entries);
    EXPECT_GE(chosen.size(), 1u);
    // A folder within the bound is collected whole, as before.
    b->select_row(1);
    chosen.clear();
    EXPECT_TRUE(b->get_selected_files(chosen));
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].get_name(), "a.qwil");
}

} // namespace
