// The whole editor on a full disk: the settings saved by their button, a layer and a project
// saved through their menus. Each alert says what was not saved and names the file the musician
// knows, never the hidden file the save wrote first; the files there stay as they were and
// nothing is left beside them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/private_mounts.h"
#include "controls/option_menu_control.h"
#include "editor/core/editor_fixture.h"
#include "editor/mapping/layer_options.h"
#include "gui/control.h"
#include "gui_support/menu_responder.h"

namespace {

class WholeEditorOnAFullDisk : public ::testing::Test, public editor_test::editor_fixture {
protected:
    // A press and a release of the control, as a click gives them.
    void click(int32_t tag) {
        auto* c = control<platform::gui::CControl>(tag);
        ASSERT_NE(c, nullptr) << tag;
        for (const float v : {1.0f, 0.0f}) {
            c->setValue(v);
            editor->valueChanged(nullptr, c);
        }
        driver.idle();
    }
    bool pop_up(platform::gui::CView* menu_owner) {
        auto* c = dynamic_cast<VST::Controls::vst_option_menu*>(menu_owner);
        return c && c->get_menu() && c->get_menu()->popup(driver.frame(), {});
    }
};

TEST_F(WholeEditorOnAFullDisk, EachAlertSaysWhatWasNotSavedAndNamesTheUsersFile) {
    gui_test::menu_responder answers;
    const platform::ui::scoped_back_end installed{answers};
    with_standard_areas();
    add_layer()->set_name("Lead");
    ASSERT_TRUE(open());
    driver.idle();
    const std::string prefs = tmp.folder("prefs");
    const std::string settings_before = testing_support::temp_folder::read(prefs + "/settings.cfg");
    const std::string songs = tmp.folder("songs");
    tmp.file("songs/Lead.qwil", "the layer saved before");

    testing_support::full_folder full_prefs(prefs);
    testing_support::full_folder full_songs(songs);
    ASSERT_TRUE(full_prefs.made() && full_songs.made());
    const std::vector<std::string> prefs_files = full_prefs.files();
    auto* layers = dynamic_cast<VST::quendel::layer_options_ex*>(editor->shared_menus.get_layer_options());
    ASSERT_NE(layers, nullptr);

    struct row {
        const char* what;
        std::function<void()> save;
        std::string unsaved;  // how the alert begins
        std::string file;     // the file it names
    };
    const row rows[] = {
        {"the settings' save button", [&] { click(-192); }, "The settings were not saved: ", prefs + "/settings.cfg"},
        {"the layer menu's save as, over the layer saved before",
         [&] {
             answers.queue_file_dialog_answer({true, {songs + "/Lead.qwil"}});
             answers.choose("save as...");
             layers->popup(driver.frame(), {});
         },
         "The layer was not saved: ", songs + "/Lead.qwil"},
        {"the project menu's save as",
         [&] {
             answers.queue_file_dialog_answer({true, {songs + "/Evening"}});
             answers.choose("save as...");
             ASSERT_TRUE(pop_up(control<platform::gui::CView>(-296)));
         },
         "The project was not saved: ", songs + "/Evening.qwip"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::size_t before = answers.alerts_asked().size();
        r.save();
        driver.idle();
        const std::vector<platform::ui::alert> alerts = answers.alerts_asked();
        ASSERT_EQ(alerts.size(), before + 1);
        const std::string& text = alerts.back().message;
        EXPECT_EQ(text.rfind(r.unsaved, 0), 0u) << text;
        EXPECT_NE(text.find("full path: \"" + r.file + "\""), std::string::npos) << text;
        EXPECT_EQ(text.find("/."), std::string::npos) << "a hidden file named: " << text;
        if (full_prefs.really_full()) {
            EXPECT_NE(text.find("reason: the disk is full"), std::string::npos) << text;
        }
    }
    EXPECT_EQ(full_prefs.files(), prefs_files);
    EXPECT_EQ(full_songs.files(), std::vector<std::string>{"Lead.qwil"});
    EXPECT_EQ(testing_support::temp_folder::read(prefs + "/settings.cfg"), settings_before);
    EXPECT_EQ(testing_support::temp_folder::read(songs + "/Lead.qwil"), "the layer saved before");
    EXPECT_TRUE(answers.unresolved().empty());
}

} // namespace
