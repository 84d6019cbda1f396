// The mapping page's rows of the dispatcher on the standard editor, over WAV files generated
// here: where folder up leads, the mapping model and its key menu, the option switch, and the
// import of the selected files under the busy cover, which closes on every path.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "browser_rows_fixture.h"
#include "controls/option_menu_control.h"
#include "editor/core/dispatch_rows.h"
#include "editor/core/main_view.h"
#include "editor/menus/browser_import_menu.h"
#include "plugin/global_settings.h"
#include "voice/zone.h"

namespace mapping_rows_tests {

using namespace browser_rows_test;
using VST::quendel::dispatch::mapping_folder_up_step;

TEST(MappingFolderUp, TheFolderBeforeTheLastSlash) {
    const struct {
        const char* path;
        mapping_folder_up_step step;
        const char* folder;
    } rows[] = {
        {"/a/b", mapping_folder_up_step::folder, "/a"}, {"/a/b/c", mapping_folder_up_step::folder, "/a/b"},
        {"/a", mapping_folder_up_step::folder, "/"},    {"/a/", mapping_folder_up_step::nothing, ""},
        {"/", mapping_folder_up_step::nothing, ""},     {"", mapping_folder_up_step::nothing, ""},
        {"a", mapping_folder_up_step::root, ""},
    };
    for (const auto& r : rows) {
        std::string folder;
        EXPECT_EQ(VST::quendel::dispatch::mapping_folder_up(r.path, folder), r.step) << r.path;
        EXPECT_EQ(folder, r.folder) << r.path;
    }
}

// Alerts as the scripted back-end, but the import's summary throws (a dialog that fails).
class failing_summary_back_end : public platform::ui::scripted_back_end {
public:
    int show_alert(const platform::ui::alert& question) override {
        const int answer = scripted_back_end::show_alert(question);
        if (question.message.find("imported") != std::string::npos)
            throw err::runtime_error("failing_summary_back_end::show_alert() no dialog");
        return answer;
    }
};

class MappingRows : public ::testing::Test, public browser_rows_editor {
protected:
    MappingRows() {
        EXPECT_TRUE(open());
        layer = add_layer();
    }
    quendel::audio_browser_info& info() { return *editor->mapping_browser_info; }
    void select(const std::vector<std::string>& names) { select_audio(info(), names); }
    void write(const std::string& relative, const std::string& bytes) { write_audio(relative, bytes); }
    VST::quendel::browser_import_menu& model() {
        auto* c = control<VST::Controls::dynamic_option_menu_ex>(-401);
        auto* m = c ? dynamic_cast<VST::quendel::browser_import_menu*>(c->get_menu()) : nullptr;
        EXPECT_NE(m, nullptr);
        return *m;
    }
    std::vector<int32_t> zone_keys() {
        std::vector<int32_t> keys;
        for (const auto& z : layer->get_zones())
            if (z) keys.push_back(z->get_root_key());
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    layer_audio* layer = nullptr;
};

TEST_F(MappingRows, TheModelShowsTheKeyMenuForTheLayoutsFromAKeyAndTheOptionNeedsExactly1) {
    const struct {
        int value;
        bool key_menu;
    } models[] = {{0x101, false}, {0x301, true}, {0x202, false},
                  {0x402, true},  {0x321, true}, {0x102, false}};
    for (const auto& m : models) {
        model().set_value(m.value);
        change(-401, 0.0f);
        EXPECT_EQ(shown(-402), m.key_menu) << m.value;
    }
    const struct {
        float v;
        bool details;
    } options[] = {{1.0f, true}, {0.0f, false}, {0.5f, false}, {1.0f, true}, {2.0f, false}};
    for (const auto& o : options) {
        change(-410, o.v);
        EXPECT_EQ(info().show_details, o.details) << o.v;
    }
}

TEST_F(MappingRows, RootAndRefreshStayAtTheRootAndTellTheBrowsersControls) {
    for (int32_t tag : {-400, -425, -399, -443}) {
        events().clear();
        press(tag);
        EXPECT_EQ(info().current_path, "/") << tag;
        EXPECT_EQ(events(), std::vector<int32_t>{0x1002C}) << tag;
    }
    // A release does nothing.
    events().clear();
    change(-400, 0.0f);
    EXPECT_TRUE(events().empty());
}

TEST_F(MappingRows, NoModelOrNoSelectedFileImportsNothingAndSendsNoEvent) {
    write("a.wav", short_wav());
    select({});
    events().clear();
    press(-403);
    EXPECT_TRUE(events().empty());
    select({"a.wav"});
    model().value = 0;
    press(-403);
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(zone_keys().empty());
    EXPECT_EQ(alert_count(), 0u);
}

TEST_F(MappingRows, TheSelectedFilesLandOnTheMappingPagesKeyUnderTheCover) {
    write("a.wav", short_wav());
    write("b.wav", short_wav());
    write("c.wav", short_wav());
    select({"a.wav", "c.wav"});
    model().set_value(0x301);
    // The mapping page's key, while the browser page shows the layers.
    browser().set_audio_browser_key(48);
    ASSERT_EQ(browser().browser_type, quendel::global_obl_browser_info::type_layers);
    events().clear();
    press(-403);
    EXPECT_EQ(zone_keys(), (std::vector<int32_t>{48, 49}));
    const std::vector<int32_t> expected{0x10023, 0x10024, 0x1000F, 0x10019};
    std::vector<int32_t> cover;
    for (int32_t id : events())
        if (std::find(expected.begin(), expected.end(), id) != expected.end()) cover.push_back(id);
    EXPECT_EQ(cover, expected);
    EXPECT_EQ(alert_count(), 0u);
    EXPECT_FALSE(editor->main_view->is_busy_cover_shown());
}

TEST_F(MappingRows, AnImportThatThrowsClosesTheCoverAndGivesOneAlert) {
    write("a.wav", short_wav());
    write("b.wav", short_wav());
    select({"a.wav", "b.wav"});
    // Gone after it was chosen: its load fails and the summary names it.
    std::filesystem::remove(audio("b.wav"));
    model().set_value(0x301);
    failing_summary_back_end failing;
    platform::ui::scoped_back_end failing_scope(failing);
    events().clear();
    press(-403);
    ASSERT_FALSE(events().empty());
    EXPECT_EQ(events().front(), 0x10023);
    EXPECT_NE(std::find(events().begin(), events().end(), 0x10024), events().end());
    // The summary that failed, then the dispatcher's one alert with its error.
    const auto asked = failing.alerts_asked();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].message, "failing_summary_back_end::show_alert() no dialog");
    ASSERT_NE(editor->main_view, nullptr);
    EXPECT_FALSE(editor->main_view->is_busy_cover_shown());
}

TEST_F(MappingRows, TheDefaultRootKeyIsHeldToTheKeyboardBeforeItShiftsTheNamesKeys) {
    // Keys read from the names move by 60 minus the root key, held to 0 to 127 first.
    const struct {
        int32_t root_key;
        const char* file;
        int32_t key;
    } rows[] = {
        {60, "PianoX60Y1.wav", 60},
        {36, "PianoX60Y1.wav", 84},
        {200, "PianoX100Y1.wav", 33},
        {-50, "PianoX60Y1.wav", 120},
    };
    for (const auto& r : rows) {
        write(r.file, short_wav());
        layer = add_layer();
        select({r.file});
        model().set_value(0x101);
        editor->settings.default_root_key = r.root_key;
        press(-403);
        EXPECT_EQ(zone_keys(), std::vector<int32_t>{r.key}) << r.root_key;
        std::filesystem::remove(audio(r.file));
    }
    EXPECT_EQ(alert_count(), 0u);
}

} // namespace mapping_rows_tests
