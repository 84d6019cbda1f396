// The layer-set browser's list with a real engine: a load in place of the selected layer set
// with its question and its events in order, the marks the loaded set carries, an append of a
// folder with a file of another kind among it, damaged and gone files, and which of several
// selected rows is loaded.
#include "editor/browser/layer_set_browser_display.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "browser_kinds_fixture.h"
#include "editor/browser/layer_browser_display.h"

namespace {

using kinds_test::kinds_fixture;
using kinds_test::strings_list;
using platform::gui::CPoint;
using platform::gui::CRect;
using quendel::layer_set_browser_display;
using quendel::layer_set_browser_info;

constexpr const char* sets = "content/layer sets/";
const strings_list layer_set_whole_load{"10023", "1002A", "1001F", "1003B", "10024", "10019", "1000F"};

struct display_fixture : kinds_fixture {
    std::unique_ptr<layer_set_browser_info> info;
    layer_set_browser_display* display = nullptr;

    layer_set_browser_display& make_display() {
        make_info(info);
        VST::Controls::fill_browser_columns(info->display_config, VST::Controls::browser_column_set::layer_set);
        display = &show(new layer_set_browser_display(CRect(0, 0, 551, 160), &listener, icons, CPoint(), 0,
                                                      platform::gui::test_font_name, kinds_test::colours, 8, *info,
                                                      0x10038, info->display_config, false, engine()));
        return *display;
    }
    std::string write_set(const std::string& relative, const strings_list& layers) {
        return tmp.file(std::string(sets) + relative, layer_set_bytes(layers));
    }
};

TEST(layer_set_browser_display, ALoadReplacesTheSelectedSetAndMarksItAsLoaded) {
    const struct {
        const char* name;
        bool modified;
        int answer;  // -1: no question expected
        bool loaded;
    } cases[] = {
        {"an unmarked set", false, -1, true},
        {"a modified set and OK", true, 0, true},
        {"a modified set and Cancel", true, 1, false},
    };
    for (const auto& c : cases) {
        display_fixture f;
        const std::string path = f.write_set("Band.qwis", {"bass", "drums"});
        f.add_layer("old");
        f.selected_set().set_preset_url("presets/old.qwis");
        if (c.modified) f.selected_set().set_modified();
        auto& d = f.make_display();
        f.info->select_row(0);
        if (c.answer >= 0) f.ui.queue_alert_answer(c.answer);
        d.load_selected();
        EXPECT_EQ(f.alerts(), c.answer >= 0 ? strings_list{quendel::layer_set_modified_question} : strings_list{})
            << c.name;
        EXPECT_EQ(f.listener.events, c.loaded ? layer_set_whole_load : strings_list{}) << c.name;
        EXPECT_EQ(f.set_names(), c.loaded ? (strings_list{"bass", "drums"}) : strings_list{"old"}) << c.name;
        if (!c.loaded) continue;
        EXPECT_EQ(f.selected_set().get_file_path().get_path(), path) << c.name;
        EXPECT_EQ(f.selected_set().get_preset_url(), "") << c.name;
        EXPECT_FALSE(f.selected_set().is_modified()) << c.name;
        // A second load asks nothing: the set carries no mark.
        f.listener.events.clear();
        d.load_selected();
        EXPECT_EQ(f.listener.events, layer_set_whole_load) << c.name;
        EXPECT_EQ(f.alerts().size(), c.answer >= 0 ? 1u : 0u) << c.name;
    }
}

TEST(layer_set_browser_display, LoadsThatChangeNothing) {
    const struct {
        const char* name;
        const char* state;
        bool events;
        strings_list alerts;
    } cases[] = {
        {"nothing selected", "none", false, {}},
        {"an empty file", "empty", false, {}},
        {"a file deleted after listing", "gone", false, {quendel::file_moved_message}},
        {"a damaged file", "damaged", true, {"layer set file size is corrupt! cannot load layer set!"}},
    };
    for (const auto& c : cases) {
        display_fixture f;
        const std::string path = f.write_set("x.qwis", {"new"});
        f.add_layer("kept");
        auto& d = f.make_display();
        const std::string state = c.state;
        if (state != "none") f.info->select_row(0);
        if (state == "empty") f.tmp.file(std::string(sets) + "x.qwis", "");
        if (state == "gone") std::filesystem::remove(path);
        if (state == "damaged") f.tmp.file(std::string(sets) + "x.qwis", f.layer_set_bytes({"new"}).substr(0, 40));
        d.load_selected();
        EXPECT_EQ(f.listener.events, c.events ? (strings_list{"10023", "10024", "10019", "1000F"}) : strings_list{})
            << c.name;
        EXPECT_EQ(f.set_names(), strings_list{"kept"}) << c.name;
        EXPECT_EQ(f.alerts(), c.alerts) << c.name;
    }
}

TEST(layer_set_browser_display, AppendingAFolderAppendsEveryFileBelowItInOrder) {
    display_fixture f;
    f.write_set("Folder/1 first.qwis", {"a1", "a2"});
    f.tmp.file(std::string(sets) + "Folder/2 a section.qwis", "sctf" + std::string(12, '\0'));
    f.write_set("Folder/3 deeper/set.qwis", {"c1"});
    f.write_set("Folder/4 last.qwis", {"d1"});
    f.add_layer("own");
    auto& d = f.make_display();
    ASSERT_EQ(f.rows(*f.info), strings_list{"Folder"});
    f.info->select_row(0);
    d.append_selected();
    EXPECT_EQ(f.set_names(), (strings_list{"own", "a1", "a2", "c1", "d1"}));
    ASSERT_EQ(f.alerts().size(), 1u);
    EXPECT_EQ(f.alerts()[0], "not a valid layer set chunk!");
    // Each file has its own bracket; the refused one too, once it was read.
    EXPECT_EQ(std::count(f.listener.events.begin(), f.listener.events.end(), "10023"), 4);
    EXPECT_EQ(std::count(f.listener.events.begin(), f.listener.events.end(), "1000F"), 4);
    EXPECT_EQ(f.selected_set().get_file_path().get_path(), f.tmp / (std::string(sets) + "Folder/4 last.qwis"));
    EXPECT_FALSE(f.selected_set().is_modified());
}

TEST(layer_set_browser_display, ADoubleClickLoadsTheFirstSelectedRowInListOrder) {
    display_fixture f;
    for (const char* name : {"a.qwis", "b.qwis", "c.qwis"}) f.write_set(name, {std::string("from ") + name});
    f.add_layer("old");
    f.make_display();
    f.info->select_row(1);
    // A Command-click adds the third row, a double click on it chooses: b comes first.
    f.driver.mouse_down(200, 40, platform::gui::kLButton | platform::gui::kCommand);
    f.driver.mouse_up(200, 40);
    f.driver.advance_ms(100);
    f.driver.mouse_down(200, 40);
    EXPECT_EQ(f.listener.events, layer_set_whole_load);
    EXPECT_EQ(f.set_names(), strings_list{"from b.qwis"});
}

TEST(layer_set_browser_display, NamesLoseTheirExtensionAndTheInfoTextShowsInItsColumn) {
    display_fixture f;
    f.tmp.file(std::string(sets) + "Big Band.v2.qwis", f.layer_set_bytes({"x"}, {{0, "horns"}}));
    f.tmp.folder(std::string(sets) + "Folder.old");
    auto& d = f.make_display();
    const auto& rows = d.get_rows();
    ASSERT_EQ(rows.size(), 2u);
    std::string text;
    d.get_item_name(rows[0], text);
    EXPECT_EQ(text, "Big Band.v2");
    d.get_item_name(rows[1], text);
    EXPECT_EQ(text, "Folder.old");
    f.info->display_config.toggle_visible(11);
    f.driver.render();
    int ink = 0;
    for (platform::gui::CCoord x = 439; x < 439 + 100; ++x)
        for (platform::gui::CCoord y = 0; y < 16; ++y) ink += f.driver.pixel(x, y) == kinds_test::colours.text;
    EXPECT_GT(ink, 0);
}

} // namespace
