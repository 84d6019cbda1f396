// The project browser with a real engine over files of the project's own writers: which files
// are listed (by their first chunk, never by name) and with which texts, the searches and the
// byte-wise comparators, the single selection through the mouse, and the load in place of the
// whole project with its question, its events and the file URL it leaves.
#include <gtest/gtest.h>

#include <filesystem>

#include "browser_kinds_fixture.h"
#include "editor/browser/layer_browser_display.h"
#include "editor/browser/project_browser_display.h"
#include "editor/browser/project_browser_info.h"
#include "plugin/project_save_question.h"

namespace {

using kinds_test::kinds_fixture;
using kinds_test::strings_list;
using platform::gui::CPoint;
using platform::gui::CRect;
using quendel::project_browser_display;
using quendel::project_browser_info;

constexpr const char* projects = "content/projects/";
// The open panel's state goes into its layer before the questions, then the load.
const strings_list project_whole_load{"10052", "10023", "1002A", "1001F", "1003B", "10024", "10019", "1000F"};
const strings_list project_closing_only{"10052", "10023", "10024", "10019", "1000F"};

struct project_fixture : kinds_fixture {
    std::unique_ptr<project_browser_info> info;
    project_browser_display* display = nullptr;

    project_browser_info& make() { return make_info(info); }
    project_browser_display& make_display() {
        make();
        VST::Controls::fill_browser_columns(info->display_config, VST::Controls::browser_column_set::project);
        display = &show(new project_browser_display(CRect(0, 0, 551, 160), &listener, icons, CPoint(), 0,
                                                    platform::gui::test_font_name, kinds_test::colours, 8, *info,
                                                    0x10038, info->display_config, false, engine()));
        return *display;
    }
    std::string write_project(const std::string& relative, const strings_list& layers, int zones = 0,
                              const std::map<std::size_t, std::string>& texts = {}) {
        return tmp.file(std::string(projects) + relative, project_bytes(layers, zones, texts));
    }
    strings_list selected_rows() {
        std::vector<quendel::browser_project_item_info> rows;
        info->get_visible_list(rows);
        strings_list names;
        for (const auto& r : rows)
            if (r.flags & files::browser_flag_selected) names.push_back(r.item->name);
        return names;
    }
};

TEST(project_browser_info, ListsProjectFilesByTheirFirstChunkWithTheirTexts) {
    project_fixture f;
    f.write_project("Song.qwip", {"a"}, 0, {{0, "live set"}, {4, "rock"}, {7, "cfg"}});
    f.write_project("no extension", {"a"});
    f.write_project("Placeholder.qwip", {"a"}, 0, {{0, quendel::project_info_placeholder}});
    f.tmp.file(std::string(projects) + "Short.qwip", std::string("prjt\0\0\0", 7));
    f.tmp.file(std::string(projects) + "Layer set.qwip", f.layer_set_bytes({"x"}));
    f.tmp.file(std::string(projects) + "Text.qwip", "projects are nice");
    // A bare project chunk with no patch information in it.
    f.tmp.file(std::string(projects) + "Bare.qwip", std::string("prjt\0\0\0\0", 8));
    project_browser_info& b = f.make();
    EXPECT_EQ(f.rows(b), (strings_list{"Bare.qwip", "Placeholder.qwip", "Song.qwip", "no extension"}));
    std::vector<quendel::browser_project_item_info> rows;
    b.get_visible_list(rows);
    for (std::size_t field = 0; field < 10; ++field) EXPECT_EQ(rows[0].item->info.get(field), "") << field;
    EXPECT_EQ(rows[1].item->info.get(0), "");
    EXPECT_EQ(rows[2].item->info.get(0), "live set");
    EXPECT_EQ(rows[2].item->info.get(4), "rock");
    const struct {
        int32_t type;
        const char* words;
        strings_list found;
    } searches[] = {
        {-1, "rock", {"Song.qwip"}}, {15, "ROCK", {"Song.qwip"}}, {11, "rock", {}},
        {-1, "enter", {}},  // the placeholder is no text
        {0, "song", {"Song.qwip"}},  {10, "song", {}},
        // Types 2 to 9 belong to the audio and MIDI kinds: with a word, nothing passes.
        {2, "song", {}},             {5, "rock", {}},          {9, "cfg", {}},
    };
    for (const auto& s : searches) {
        b.set_search_type_filter(s.type);
        b.set_search_string(s.words);
        EXPECT_EQ(f.rows(b), s.found) << s.type << " " << s.words;
    }
}

TEST(project_browser_info, ComparatorsCompareBytesWithLetterCase) {
    project_fixture f;
    const auto write = [&](const std::string& relative, const std::map<std::size_t, std::string>& texts, int64_t time) {
        browser_test::set_file_time(f.write_project(relative, {"x"}, 0, texts), time);
    };
    write("b.qwip", {{7, "same"}, {4, "k"}}, 1000);
    write("C.qwip", {{7, "same"}, {4, "k"}}, 3000);
    write("A/z.qwip", {{7, "same"}, {4, "k"}}, 2000);
    project_browser_info& b = f.make();
    b.toggle_folder(0);
    std::vector<quendel::browser_project_item_info> rows;
    f.settle(b);
    b.get_visible_list(rows);
    ASSERT_EQ(browser_test::row_names(b), (strings_list{"A", "  z.qwip", "C.qwip", "b.qwip"}));
    const auto& z = *rows[1].item;
    const auto& upper_c = *rows[2].item;
    const auto& lower_b = *rows[3].item;
    const struct {
        int32_t column;
        bool c_before_b;  // "C" (0x43) before "b" (0x62): bytes, letter case counting
        bool z_before_c;
    } cases[] = {
        {0, true, false},  {-1, true, false}, {5, true, false},
        {1, false, true},   // dates: b 1000, z 2000, C 3000
        {18, true, true},   // "Product Config" ties by path: "/A/z.qwip" before "/C.qwip"
        {15, true, false},  // other texts tie by name
        {10, true, false},  // folders first: "" before "/A", then names
    };
    for (const auto& c : cases) {
        const auto compare = quendel::project_comparator(c.column);
        EXPECT_EQ(compare(upper_c, lower_b), c.c_before_b) << c.column;
        EXPECT_EQ(compare(z, upper_c), c.z_before_c) << c.column;
    }
}

TEST(project_browser_display, AToggleOrExtendClickSelectsOnlyTheClickedRow) {
    project_fixture f;
    for (const char* name : {"a.qwip", "b.qwip", "c.qwip"}) f.write_project(name, {"x"});
    f.make_display();
    f.driver.mouse_down(200, 8);
    f.driver.mouse_up(200, 8);
    EXPECT_EQ(f.selected_rows(), strings_list{"a.qwip"});
    f.driver.advance_ms(1000);
    f.driver.mouse_down(200, 24, platform::gui::kLButton | platform::gui::kCommand);
    f.driver.mouse_up(200, 24);
    EXPECT_EQ(f.selected_rows(), strings_list{"b.qwip"});
    f.driver.advance_ms(1000);
    f.driver.mouse_down(200, 40, platform::gui::kLButton | platform::gui::kShift);
    f.driver.mouse_up(200, 40);
    EXPECT_EQ(f.selected_rows(), strings_list{"c.qwip"});
}

TEST(project_browser_display, ALoadReplacesTheProjectAfterAQuestionOnlyWhenZonesWouldBeLost) {
    const struct {
        const char* name;
        bool zones;
        int answer;  // -1: no question expected
        bool loaded;
    } cases[] = {
        {"a project without zones", false, -1, true},
        {"a project with zones and OK", true, 0, true},
        {"a project with zones and Cancel", true, 1, false},
    };
    for (const auto& c : cases) {
        project_fixture f;
        f.write_project("Song.qwip", {"bass", "keys"}, 2);
        dsp::sampler::layer_audio* old = f.add_layer("old");
        if (c.zones) kinds_test::kinds_fixture::add_midi_zone(*old, 60);
        // As loaded: nothing to save.
        oberlune::note_project_saved(f.engine());
        auto& d = f.make_display();
        f.info->select_row(0);
        if (c.answer >= 0) f.ui.queue_alert_answer(c.answer);
        d.load_selected();
        EXPECT_EQ(f.alerts(), c.answer >= 0 ? strings_list{quendel::project_load_question} : strings_list{}) << c.name;
        EXPECT_EQ(f.listener.events, c.loaded ? project_whole_load : strings_list{"10052"}) << c.name;
        EXPECT_EQ(f.set_names(), c.loaded ? (strings_list{"bass", "keys"}) : strings_list{"old"}) << c.name;
        EXPECT_EQ(f.engine().get_project().get_file_url(), c.loaded ? "com.files.base/projects/Song.qwip" : "")
            << c.name;
    }
}

// A project with edits that no file holds is asked to be saved instead: "Save" writes it to
// the file chosen, which the browser then lists, and loads; "Cancel" keeps it.
TEST(project_browser_display, AModifiedProjectIsAskedToBeSavedBeforeALoad) {
    const struct {
        const char* name;
        int button;
        bool loaded;
        strings_list rows; // after the load
    } cases[] = {
        {"Save", 0, true, {"Kept.qwip", "Song.qwip"}},
        {"Don't Save", 1, true, {"Song.qwip"}},
        {"Cancel", 2, false, {"Song.qwip"}},
    };
    for (const auto& c : cases) {
        project_fixture f;
        f.write_project("Song.qwip", {"bass", "keys"}, 2);
        auto& d = f.make_display();
        kinds_test::kinds_fixture::add_midi_zone(*f.add_layer("edited"), 60);
        f.info->select_row(0);
        f.ui.queue_alert_answer(c.button);
        if (c.button == 0) f.ui.queue_file_dialog_answer({true, {f.tmp / (std::string(projects) + "Kept")}});
        d.load_selected();
        EXPECT_EQ(f.alerts(), strings_list{oberlune::save_question}) << c.name;
        EXPECT_EQ(f.set_names(), c.loaded ? (strings_list{"bass", "keys"}) : strings_list{"edited"}) << c.name;
        EXPECT_EQ(f.rows(*f.info), c.rows) << c.name;
    }
}

TEST(project_browser_display, LoadsThatLeaveTheProjectAsItWas) {
    const struct {
        const char* name;
        const char* state;
        strings_list events;
        strings_list alerts;
    } cases[] = {
        {"nothing selected", "none", {}, {}},
        {"a zero-length file", "empty", {"10052"}, {}},
        {"a file deleted after listing", "gone", {}, {quendel::file_moved_message}},
        {"a damaged project", "damaged", project_closing_only, {"project file size is corrupt! cannot load project!"}},
        {"an editor event that throws", "throws", project_closing_only, {"cannot clear audio editor for some unknown reason!"}},
    };
    for (const auto& c : cases) {
        project_fixture f;
        const std::string path = f.write_project("Song.qwip", {"new"}, 1);
        f.add_layer("kept");
        oberlune::note_project_saved(f.engine());
        auto& d = f.make_display();
        const std::string state = c.state;
        if (state != "none") f.info->select_row(0);
        if (state == "empty") f.tmp.file(std::string(projects) + "Song.qwip", "");
        if (state == "gone") std::filesystem::remove(path);
        if (state == "damaged") f.tmp.file(std::string(projects) + "Song.qwip", f.project_bytes({"new"}, 1).substr(0, 60));
        if (state == "throws") f.listener.throw_on = quendel::event_loading_begins;
        d.load_selected();
        EXPECT_EQ(f.listener.events, c.events) << c.name;
        EXPECT_EQ(f.set_names(), strings_list{"kept"}) << c.name;
        EXPECT_EQ(f.alerts(), c.alerts) << c.name;
        EXPECT_EQ(f.engine().get_project().get_file_url(), "") << c.name;
    }
}

TEST(project_browser_display, AProjectOfTheUsersFolderKeepsItsVirtualUrl) {
    project_fixture f;
    const std::string path = f.home("projects/Mine/Live.qwip");
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        const std::string bytes = f.project_bytes({"mine"});
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    auto& d = f.make_display();
    ASSERT_EQ(f.rows(*f.info), strings_list{"Mine"});
    // A selected folder loads the first project below it.
    f.info->select_row(0);
    d.load_selected();
    EXPECT_EQ(f.listener.events, project_whole_load);
    EXPECT_EQ(f.set_names(), strings_list{"mine"});
    EXPECT_EQ(f.engine().get_project().get_file_url(), "com.files.home/projects/Mine/Live.qwip");
}

} // namespace
