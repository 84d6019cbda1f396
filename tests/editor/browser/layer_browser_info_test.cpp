// The layer browser's model over files of the project's own writer: which files are listed
// and with which texts, separators and where they show, the roots in their order with a
// project's library filter, the comparators of the columns, and the search types.
#include "editor/browser/layer_browser_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "base/files/file_access.h"
#include "layer_browser_fixture.h"
#include "plugin/oberlune_libraries.h"

namespace {

using layer_test::layer_fixture;
using layer_test::strings_list;
using quendel::browser_layer_item;
using quendel::layer_browser_info;

TEST(layer_browser_info, ListsLayerFilesWithTheirTextsAndNothingElse) {
    layer_fixture f;
    const std::string home = std::string(layer_fixture::layers) + "/";
    f.write_layer(home + "Cello.qwil", {{0, "warm and dark"}, {4, "strings"}, {9, "cello"}});
    f.write_layer(home + "Empty notes.qwil", {{0, quendel::layer_info_placeholder}});
    f.tmp.file(home + "Other kind.qwil", "prjt" + std::string(20, '\0'));
    f.tmp.file(home + "Seven.qwil", "lyrc\0\0\0");
    f.tmp.file(home + "Text.qwil", "just some words of a text file");
    f.tmp.folder(home + "Empty folder");
    layer_browser_info& b = f.make();
    EXPECT_EQ(f.rows(), (strings_list{"Cello.qwil", "Empty folder", "Empty notes.qwil"}));
    std::vector<quendel::browser_layer_item_info> rows;
    b.get_visible_list(rows);
    EXPECT_EQ(rows[0].item->info.get(0), "warm and dark");
    EXPECT_EQ(rows[0].item->info.get(4), "strings");
    EXPECT_TRUE(rows[0].item->valid);
    EXPECT_EQ(rows[2].item->info.get(0), "");
    // A word of the placeholder finds nothing; the others find what holds them.
    const struct {
        const char* words;
        strings_list found;
    } searches[] = {{"enter", {}}, {"warm", {"Cello.qwil"}}, {"notes", {"Empty notes.qwil"}}, {"words", {}}};
    for (const auto& s : searches) {
        b.set_search_string(s.words);
        EXPECT_EQ(f.rows(), s.found) << s.words;
    }
}

TEST(layer_browser_info, SeparatorsAreTitledOrLinesAndShowOnlyInNameOrder) {
    layer_fixture f;
    const std::string home = std::string(layer_fixture::layers) + "/";
    for (const char* name : {"1 a.qwil", "3 b.qwil", "5 c.qwil"}) f.write_layer(home + name);
    f.tmp.file(home + "2 Strings (Ensembles).---", "");
    f.tmp.file(home + "4 Break.---", "");
    f.tmp.file(home + "6 Empty ().---", "");
    f.tmp.file(home + "7 Odd (x.---", "");
    layer_browser_info& b = f.make();
    EXPECT_EQ(f.rows(), (strings_list{"1 a.qwil", "Ensembles", "  3 b.qwil", "4 Break.---", "  5 c.qwil",
                                      "6 Empty ().---", "7 Odd (x.---"}));
    std::vector<quendel::browser_layer_item_info> rows;
    b.get_visible_list(rows);
    EXPECT_EQ(rows[1].flags & 0x30u, 0x30u);
    for (std::size_t line : {3u, 5u, 6u}) EXPECT_EQ(rows[line].flags & 0x28u, 0x28u) << line;
    const strings_list files_only{"1 a.qwil", "3 b.qwil", "5 c.qwil"};
    const struct {
        int32_t column;
        bool descending;
        strings_list rows;
    } orders[] = {
        {1, false, files_only},
        {0, true, {"5 c.qwil", "3 b.qwil", "1 a.qwil"}},
        {0, false, {"1 a.qwil", "Ensembles", "  3 b.qwil", "4 Break.---", "  5 c.qwil", "6 Empty ().---",
                    "7 Odd (x.---"}},
    };
    for (const auto& o : orders) {
        b.set_sort_order(o.column, o.descending);
        EXPECT_EQ(browser_test::row_names(b), o.rows) << o.column << " " << o.descending;
    }
    b.set_search_type_filter(0);
    b.set_search_string("a.");
    EXPECT_EQ(f.rows(), (strings_list{"1 a.qwil"}));
}

TEST(layer_browser_info, RootsInOrderWithTheProjectsLibraryFilter) {
    layer_fixture f;
    for (const char* library : {"LibA", "LibB"}) {
        f.tmp.folder(std::string("libs/") + library + "/layers");
        f.tmp.folder(std::string("libhome/") + library + "/layers");
    }
    quendel::settings::oberlune_libraries libraries(files::filepath(f.tmp.folder("libprefs")),
                                                     {files::filepath(f.tmp / "libs")},
                                                     files::filepath(f.tmp / "libhome"));
    libraries.read();
    files::file_access access(files::filepath(f.tmp / "content"), files::filepath(f.tmp.folder("home")),
                              files::filepath(f.tmp / "libhome"), files::filepath(), files::filepath(),
                              files::filepath(), &libraries);
    f.tmp.folder("home/layers");
    layer_browser_info b(files::filepath(f.tmp / "home/layers"), access, libraries, f.engine());
    const auto roots = [&b] {
        files::browser_scan_context context;
        b.fill_scan_context(context);
        strings_list paths;
        for (const files::filepath& r : b.get_roots(context)) paths.push_back(r.get_path());
        return paths;
    };
    EXPECT_EQ(roots(), (strings_list{f.tmp / "content/layers", f.tmp / "libs/LibA/layers", f.tmp / "libs/LibB/layers",
                                     f.tmp / "home/layers", f.tmp / "libhome/LibA/layers",
                                     f.tmp / "libhome/LibB/layers"}));
    f.engine().get_project().set_library_filter("libb");
    EXPECT_EQ(roots(), (strings_list{f.tmp / "content/layers", f.tmp / "libs/LibB/layers", f.tmp / "home/layers",
                                     f.tmp / "libhome/LibB/layers"}));
    // All roots merge into one top level.
    f.write_layer("libs/LibB/layers/from library.qwil");
    f.write_layer("home/layers/from home.qwil");
    f.write_layer("libs/LibA/layers/filtered out.qwil");
    b.reset_home_tree();
    ASSERT_TRUE(browser_test::wait_idle(b));
    b.rebuild_visible_list();
    EXPECT_EQ(browser_test::row_names(b), (strings_list{"from home.qwil", "from library.qwil"}));
}

TEST(layer_browser_info, ComparatorsOfTheColumns) {
    layer_fixture f;
    const std::string home = std::string(layer_fixture::layers) + "/";
    browser_test::set_file_time(f.write_layer(home + "b.qwil", {{2, "Zed"}}), 3000);
    browser_test::set_file_time(f.write_layer(home + "A.qwil", {{2, "amy"}}), 2000);
    browser_test::set_file_time(f.write_layer(home + "c.qwil", {{2, "AMY"}}), 1000);
    browser_test::set_file_time(f.write_layer(home + "\xC3\xA9t\xC3\xA9.qwil", {{2, "bob"}}), 4000);
    layer_browser_info& b = f.make();
    const struct {
        int32_t column;
        strings_list rows;
    } orders[] = {
        {0, {"\xC3\xA9t\xC3\xA9.qwil", "A.qwil", "b.qwil", "c.qwil"}},  // by path, case-blind, high bytes first
        {1, {"c.qwil", "A.qwil", "b.qwil", "\xC3\xA9t\xC3\xA9.qwil"}},  // earlier first
        {13, {"A.qwil", "c.qwil", "\xC3\xA9t\xC3\xA9.qwil", "b.qwil"}},  // ties by path
        {10, {"\xC3\xA9t\xC3\xA9.qwil", "A.qwil", "b.qwil", "c.qwil"}},
    };
    for (const auto& o : orders) {
        b.set_sort_order(o.column, false);
        EXPECT_EQ(browser_test::row_names(b), o.rows) << o.column;
    }
}

TEST(layer_browser_info, SearchTypesChooseTheTextsAWordIsLookedFor) {
    layer_fixture f;
    const std::string home = std::string(layer_fixture::layers) + "/";
    f.write_layer(home + "Solo/Violin.qwil", {{0, "bright"}, {5, "bowed"}});
    f.write_layer(home + "Brass.qwil", {{9, "trumpet"}});
    browser_test::set_file_time(f.write_layer(home + "Old.qwil"), 100);
    layer_browser_info& b = f.make();
    const struct {
        int32_t type;
        const char* word;
        strings_list found;
    } rows[] = {
        {-1, "violin", {"Violin.qwil"}}, {-1, "BOWED", {"Violin.qwil"}}, {-1, "solo", {}},
        {-1, "today", {"Brass.qwil", "Violin.qwil"}}, {-1, "jan", {"Old.qwil"}},
        {10, "solo", {"Violin.qwil"}},   {10, "violin", {}},             {0, "bowed", {}},
        {16, "bowed", {"Violin.qwil"}},  {20, "trumpet", {"Brass.qwil"}}, {11, "trumpet", {}},
        {1, "today", {"Brass.qwil", "Violin.qwil"}},
    };
    for (const auto& r : rows) {
        b.set_search_type_filter(r.type);
        b.set_search_string(r.word);
        EXPECT_EQ(f.rows(), r.found) << r.type << " " << r.word;
    }
    for (int32_t type = 2; type <= 9; ++type) {
        b.set_search_type_filter(type);
        EXPECT_EQ(f.rows(), strings_list{}) << type;
    }
}

TEST(layer_browser_info, TheDateFilterHidesOlderFilesButNotFoldersOrSeparators) {
    layer_fixture f;
    const std::string home = std::string(layer_fixture::layers) + "/";
    f.write_layer(home + "new.qwil");
    browser_test::set_file_time(f.write_layer(home + "old.qwil"), 100);
    browser_test::set_file_time(f.tmp.file(home + "old line.---", ""), 100);
    f.tmp.folder(home + "Folder");
    layer_browser_info& b = f.make();
    EXPECT_TRUE(b.has_no_filter());
    b.set_date_filter(7);
    EXPECT_FALSE(b.has_no_filter());
    EXPECT_EQ(browser_test::row_names(b), (strings_list{"Folder", "new.qwil", "old line.---"}));
    b.set_date_filter(0);
    EXPECT_EQ(browser_test::row_names(b), (strings_list{"Folder", "new.qwil", "old line.---", "old.qwil"}));
}

} // namespace
