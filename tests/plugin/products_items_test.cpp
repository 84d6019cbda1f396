#include "plugin/products_items.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/files/file_access.h"
#include "base/memory/data.h"
#include "base/test_temp_folder.h"
#include "plugin/oberlune_libraries.h"

namespace {

using quendel::config::layer_update;
using quendel::config::products_items;
using quendel::config::quick_edit_config;
using quendel::config::version_key;

// Counts what is registered and what is given back.
class counting_fonts : public platform::font_registry {
public:
    int register_font(const files::filepath& path) override {
        registered.push_back(path.get_name());
        return int(registered.size());
    }
    void unregister_font(int handle) noexcept override { unregistered.insert(handle); }

    std::vector<std::string> registered;
    std::set<int> unregistered;
};

std::string product(const std::string& inner) { return "<product_config>" + inner + "</product_config>"; }
std::string config(const std::string& products) { return "<?xml version=\"1.0\"?><root>" + products + "</root>"; }

// A base content folder and a home folder, as file access serves them.
struct content {
    testing_support::temp_folder tmp;
    std::string base = tmp.folder("base");
    std::string home = tmp.folder("home");
    files::file_access access{files::filepath(base), files::filepath(home), files::filepath(), files::filepath(),
                              files::filepath(), files::filepath(), nullptr};
};

TEST(ProductsItems, ReadsProductsOfTheBaseAndOfEveryLibrary) {
    content c;
    c.tmp.file("base/config/lib1/product.xml",
               config(product("<name>Strings</name><layer_icon file_ref=\"icons/a.png\"/>"
                              "<layer_update file_ref=\"up/b.lua\" version=\"1.10\"/>"
                              "<layer_update file_ref=\"up/a.lua\" version=\"1.2\" encrypted=\"YES\"/>"
                              "<layer_update file_ref=\"up/c.lua\" version=\"1.2\"/>"
                              "<layer_update version=\"9\"/>") +
                      product("<name>Pads</name><layer_icon>pad.png</layer_icon>"
                              "<oberlune><quick_edit size=\"640\" version=\"1\"><panel><knob id=\"1\"/></panel>"
                              "</quick_edit></oberlune>") +
                      product("<name>Keys</name><oberlune><quick_edit size=\"300,200,9\" version=\"2\">"
                              "<panel/></quick_edit></oberlune>")));
    // A library folder with its own configuration and a font, names in upper case.
    c.tmp.folder("library/layers");
    c.tmp.file("library/config/Config.XML", config(product("<name>STRINGS</name>") + product("<name>Brass</name>")));
    c.tmp.file("library/config/font.TTF", "not really a font");
    c.tmp.file("library/config/.hidden.xml", config(product("<name>Hidden</name>")));
    c.tmp.file("library/config/notes.txt", config(product("<name>Text</name>")));
    quendel::settings::oberlune_libraries libraries(files::filepath(), {});
    ASSERT_TRUE(libraries.add_library(files::filepath(c.tmp / "library")));
    const std::string library_root = libraries.get_libraries().at(0).url_root;

    counting_fonts fonts;
    {
        products_items products(c.access, &libraries, fonts);
        ASSERT_EQ(products.size(), 4u);
        std::vector<std::string> names;
        for (std::size_t i = 0; i < products.size(); ++i) names.push_back(products[i].get_name());
        EXPECT_EQ(names, (std::vector<std::string>{"Strings", "Pads", "Keys", "Brass"}))
            << "the library's \"STRINGS\" came second";
        EXPECT_EQ(products.find("BRASS")->get_base_url(), library_root + "/config");

        const auto* strings = products.find("strings");
        ASSERT_NE(strings, nullptr);
        EXPECT_EQ(strings->get_base_url(), "com.files.base/config/lib1");
        EXPECT_EQ(strings->get_layer_icon(), "com.files.base/config/lib1/icons/a.png");
        // Ordered by version; the later of two equal versions wins; no file, no entry.
        const quendel::config::layer_update_map expected{
            {version_key{1, 2, 0, 0}, layer_update{"com.files.base/config/lib1/up/c.lua", false}},
            {version_key{1, 10, 0, 0}, layer_update{"com.files.base/config/lib1/up/b.lua", false}}};
        EXPECT_EQ(products.get_layer_updates("Strings"), expected);
        EXPECT_EQ(products.find("Pads")->get_layer_icon(), "com.files.base/config/lib1/pad.png");

        quick_edit_config out;
        ASSERT_TRUE(products.get_quick_edit("pads", out));
        EXPECT_EQ(out.panel, "<panel><knob id=\"1\"/></panel>");
        EXPECT_EQ(out.base_url, "com.files.base/config/lib1");
        EXPECT_EQ(out.width, 640);
        EXPECT_EQ(out.height, 0);
        ASSERT_TRUE(products.get_quick_edit("Keys", out));
        EXPECT_EQ(out.panel, "") << "a panel of version 2 is not taken";
        EXPECT_EQ(out.width, 300);
        EXPECT_EQ(out.height, 200);

        quick_edit_config untouched;
        untouched.width = 7;
        EXPECT_FALSE(products.get_quick_edit("Organ", untouched));
        EXPECT_EQ(untouched.width, 7);
        EXPECT_TRUE(products.get_layer_updates("Organ").empty());
        EXPECT_EQ(products.find("Strings "), nullptr);

        EXPECT_EQ(fonts.registered, (std::vector<std::string>{"font.TTF"}));
        EXPECT_EQ(products.get_font_count(), 1u);
        EXPECT_TRUE(fonts.unregistered.empty());

        // A second reading adds what is new and registers the fonts again.
        c.tmp.file("base/config/later.xml", config(product("<name>Organ</name>")));
        products.read_config_folders(c.access, &libraries);
        EXPECT_EQ(products.size(), 5u);
        EXPECT_EQ(products.get_font_count(), 2u);
    }
    EXPECT_EQ(fonts.unregistered, (std::set<int>{1, 2})) << "every registration given back";
}

// Aliases to folders use up depth (five steps at most); real folders do not; a broken alias
// is passed over.
TEST(ProductsItems, AliasesAreFollowedFiveStepsDeep) {
    testing_support::temp_folder tmp;
    std::string deep = "real";
    for (int i = 0; i < 8; ++i) deep += "/sub";
    tmp.file(deep + "/deep.xml", config(product("<name>Deep</name>")));
    for (int i = 1; i <= 7; ++i) {
        const std::string folder = tmp.folder("chain/f" + std::to_string(i));
        tmp.file("chain/f" + std::to_string(i) + "/p.xml", config(product("<name>P" + std::to_string(i) + "</name>")));
        if (i < 7)
            std::filesystem::create_directory_symlink(tmp / ("chain/f" + std::to_string(i + 1)), folder + "/next");
    }
    tmp.folder("scan");
    std::filesystem::create_directory_symlink(tmp / "chain/f1", tmp / "scan/alias");
    std::filesystem::create_directory_symlink(tmp / "real", tmp / "scan/real");
    std::filesystem::create_symlink(tmp / "nowhere", tmp / "scan/broken.xml");
    std::filesystem::create_symlink(tmp / "chain/f7/p.xml", tmp / "scan/file alias.xml");

    counting_fonts fonts;
    products_items products(fonts);
    products.scan_folder(files::filepath(tmp / "scan"), products_items::scan_depth, "com.files.base/config");
    std::set<std::string> names;
    for (std::size_t i = 0; i < products.size(); ++i) names.insert(products[i].get_name());
    // scan/alias is step 1 (f1), .../next five steps take f2..f5; f6 would be a sixth; the
    // real folders below the "real" alias are followed all the way down.
    EXPECT_EQ(names, (std::set<std::string>{"P1", "P2", "P3", "P4", "P5", "Deep", "P7"}));
    EXPECT_EQ(products.find("P3")->get_base_url(), "com.files.base/config/alias/next/next");
    EXPECT_EQ(products.find("P7")->get_base_url(), "com.files.base/config") << "a file alias reads where it lies";
}

// What the reader passes over inside a file, and what ends a product or a file early.
TEST(ProductsItems, MalformedConfigurationsKeepWhatWasRead) {
    struct row {
        const char* what;
        std::string text;
        std::vector<std::string> names;
    };
    const row rows[] = {
        {"before root", "<product_config><name>Early</name></product_config><root>" +
                            product("<name>Late</name>") + "</root>",
         {"Late"}},
        {"after a closing root", config(product("<name>A</name>")) + product("<name>B</name>"), {"A", "B"}},
        {"no root", product("<name>A</name>"), {}},
        // An empty element the reader does not handle is skipped to its closing tag: none.
        {"unclosed extra", config(product("<name>Kept</name><extra/><layer_icon file_ref=\"x.png\"/>") +
                                  product("<name>Lost</name>")),
         {"Kept"}},
        {"cut off", "<root><product_config><name>Cut</name><layer_upd", {"Cut"}},
        {"empty", "", {}},
    };
    for (const row& r : rows) {
        counting_fonts fonts;
        products_items products(fonts);
        auto* text = new memory::heap_data(r.text.size() + 1, r.text.size());
        std::memcpy(text->get_mutable_data(), r.text.data(), r.text.size());
        products.read_config_text(memory::data_ptr(text), "base");
        std::vector<std::string> names;
        for (std::size_t i = 0; i < products.size(); ++i) names.push_back(products[i].get_name());
        EXPECT_EQ(names, r.names) << r.what;
        if (const auto* kept = products.find("Kept")) {
            EXPECT_EQ(kept->get_layer_icon(), "") << r.what;
        }
    }
}

} // namespace
