// The layer-set browser's model over files of the project's own writers: which files are
// listed (by their first chunk, never by name) and with which texts, the roots of a library
// that holds both a content and a user "layer sets" folder, and the comparators of the columns.
#include "editor/browser/layer_set_browser_info.h"

#include <gtest/gtest.h>

#include "browser_kinds_fixture.h"
#include "plugin/oberlune_libraries.h"

namespace {

using kinds_test::kinds_fixture;
using kinds_test::strings_list;
using quendel::layer_set_browser_info;

constexpr const char* set_files = "content/layer sets/";

TEST(layer_set_browser_info, ListsLayerSetFilesByTheirFirstChunkWithTheirTexts) {
    kinds_fixture f;
    f.tmp.file(std::string(set_files) + "Strings.qwis", f.layer_set_bytes({"violins", "cellos"}, {{0, "lush"}, {4, "warm"}}));
    f.tmp.file(std::string(set_files) + "no extension", f.layer_set_bytes({"a"}));
    f.tmp.file(std::string(set_files) + "Placeholder.qwis", f.layer_set_bytes({"a"}, {{0, quendel::layer_set_info_placeholder}}));
    f.tmp.file(std::string(set_files) + "Section.qwis", "sctf" + std::string(16, '\0'));
    f.tmp.file(std::string(set_files) + "Notes.qwis", "a text file about layer sets");
    f.tmp.file(std::string(set_files) + "Short.qwis", "mltc\0\0\0");
    f.tmp.folder(std::string(set_files) + "Empty");
    std::unique_ptr<layer_set_browser_info> held;
    layer_set_browser_info& b = f.make_info(held);
    EXPECT_EQ(f.rows(b), (strings_list{"Empty", "no extension", "Placeholder.qwis", "Strings.qwis"}));
    std::vector<quendel::browser_layer_set_item_info> rows;
    b.get_visible_list(rows);
    EXPECT_EQ(rows[3].item->info.get(0), "lush");
    EXPECT_EQ(rows[3].item->info.get(4), "warm");
    EXPECT_EQ(rows[2].item->info.get(0), "");
    // Neither a word of the placeholder nor of the text file's contents finds anything.
    const struct {
        int32_t type;
        const char* words;
        strings_list found;
    } searches[] = {
        {-1, "enter", {}}, {-1, "about", {}}, {-1, "sctf", {}}, {-1, "warm", {"Strings.qwis"}},
        {15, "warm", {"Strings.qwis"}}, {11, "warm", {}}, {0, "section", {}}, {5, "strings", {}},
    };
    for (const auto& s : searches) {
        b.set_search_type_filter(s.type);
        b.set_search_string(s.words);
        EXPECT_EQ(f.rows(b), s.found) << s.type << " " << s.words;
    }
}

TEST(layer_set_browser_info, ComparatorsOfTheColumns) {
    kinds_fixture f;
    const auto write = [&](const std::string& relative, const std::map<std::size_t, std::string>& texts, int64_t time) {
        browser_test::set_file_time(f.tmp.file(std::string(set_files) + relative, f.layer_set_bytes({"x"}, texts)), time);
    };
    write("C.qwis", {{7, "same"}, {4, "k"}}, 3000);
    write("b.qwis", {{7, "same"}, {4, "k"}}, 1000);
    write("A/z.qwis", {{7, "same"}, {4, "k"}}, 2000);
    std::unique_ptr<layer_set_browser_info> held;
    layer_set_browser_info& b = f.make_info(held);
    b.toggle_folder(0);
    EXPECT_EQ(f.rows(b), (strings_list{"A", "  z.qwis", "b.qwis", "C.qwis"}));
    // The comparators alone, over the items as listed.
    std::vector<quendel::browser_layer_set_item_info> rows;
    b.get_visible_list(rows);
    const auto& z = *rows[1].item;
    const auto& lower_b = *rows[2].item;
    const auto& upper_c = *rows[3].item;
    const struct {
        int32_t column;
        bool b_before_c;  // names: b before C without letter case
        bool z_before_b;
    } cases[] = {
        {0, true, false},   // "z" after "b": names only, not paths
        {-1, true, false},  {5, true, false},
        {1, true, false},   // older first: b (1000), z (2000), C (3000)
        {18, true, true},   // "Product Config" ties by path: "/A/z.qwis" before "/b.qwis"
        {15, true, false},  // other texts tie by name
        {10, true, false},  // the folders: "" (top level) before "/A"
    };
    for (const auto& c : cases) {
        const auto compare = quendel::layer_set_comparator(c.column);
        EXPECT_EQ(compare(lower_b, upper_c), c.b_before_c) << c.column;
        EXPECT_EQ(compare(z, lower_b), c.z_before_b) << c.column;
    }
    EXPECT_FALSE(quendel::layer_set_comparator(1)(upper_c, z));
}

TEST(layer_set_browser_info, ALibraryWithContentAndUserFoldersGivesTwoRootsAroundTheHomeRoot) {
    kinds_fixture f;
    f.tmp.folder("libs/Lib/layer sets");
    f.tmp.folder("libs/Lib/layers");  // what makes the folder a library
    f.tmp.folder("libhome/Lib/layer sets");
    f.tmp.folder("libs/Other");
    quendel::settings::oberlune_libraries libraries(files::filepath(f.tmp.folder("libprefs")),
                                                     {files::filepath(f.tmp / "libs")},
                                                     files::filepath(f.tmp / "libhome"));
    libraries.read();
    files::file_access access(files::filepath(f.tmp / "content"), files::filepath(f.tmp.folder("home")),
                              files::filepath(f.tmp / "libhome"), files::filepath(), files::filepath(),
                              files::filepath(), &libraries);
    f.tmp.folder("home/layer sets");
    f.tmp.folder("content/layer sets");
    layer_set_browser_info b(files::filepath(f.tmp / "home"), access, libraries, f.engine());
    files::browser_scan_context context;
    b.fill_scan_context(context);
    strings_list paths;
    for (const files::filepath& r : b.get_roots(context)) paths.push_back(r.get_path());
    EXPECT_EQ(paths, (strings_list{f.tmp / "content/layer sets", f.tmp / "libs/Lib/layer sets",
                                   f.tmp / "home/layer sets", f.tmp / "libhome/Lib/layer sets"}));
    // The roots merge into one top level.
    f.tmp.file("libs/Lib/layer sets/from library.qwis", f.layer_set_bytes({"a"}));
    f.tmp.file("libhome/Lib/layer sets/from user.qwis", f.layer_set_bytes({"a"}));
    b.reset_home_tree();
    EXPECT_EQ(f.rows(b), (strings_list{"from library.qwis", "from user.qwis"}));
}

} // namespace
