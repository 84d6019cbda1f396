// The project control of the opened editor with its menu: the menu the construction gives it,
// its text following the project after a save and a load through the menu, and the busy
// cover gone again after a load that fails.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "controls/option_menu_control.h"
#include "editor/core/editor_fixture.h"
#include "editor/mapping/project_option_menu.h"
#include "gui_support/menu_responder.h"
#include "plugin/global_data.h"
#include "ui/scripted_back_end.h"

namespace {

class ProjectMenuInEditor : public ::testing::Test, public editor_test::editor_fixture {
protected:
    VST::Controls::vst_option_menu* project_control() { return control<VST::Controls::vst_option_menu>(-296); }
    VST::quendel::project_option_menu_ex* menu() {
        auto* c = project_control();
        return c ? dynamic_cast<VST::quendel::project_option_menu_ex*>(c->get_menu()) : nullptr;
    }
    // The control's text after the editor's idle pass.
    std::string shown_text() {
        driver.idle();
        return project_control()->text;
    }
    std::string projects_folder() {
        files::file_access& files = plugin->get_global_data().get_file_access();
        return files.get_folder_for_url("com.files.home/projects").get_path();
    }
};

TEST_F(ProjectMenuInEditor, TheControlsTextFollowsTheProjectSavedAndLoaded) {
    gui_test::menu_responder responder;
    const platform::ui::scoped_back_end answers{responder};
    with_standard_areas();
    ASSERT_TRUE(open());
    ASSERT_NE(project_control(), nullptr);
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(shown_text(), "new project");

    const std::string folder = projects_folder();
    responder.queue_file_dialog_answer({true, {folder + "/Evening"}});
    responder.choose("save as...");
    ASSERT_TRUE(menu()->popup(driver.frame(), {}));
    EXPECT_EQ(shown_text(), "Evening");

    responder.queue_alert_answer(0);
    responder.choose("clear");
    ASSERT_TRUE(menu()->popup(driver.frame(), {}));
    EXPECT_EQ(shown_text(), "new project");
    responder.choose("project / Evening");
    ASSERT_TRUE(menu()->popup(driver.frame(), {}));
    EXPECT_EQ(current().get_file_url(), "com.files.home/projects/Evening.qwip");
    EXPECT_EQ(shown_text(), "Evening");
    EXPECT_FALSE(editor->main_view->is_busy_cover_shown());
    // Only the question of "clear".
    EXPECT_EQ(responder.alerts_asked().size(), 1u);
}

TEST_F(ProjectMenuInEditor, ABrokenFileLeavesNoCoverOverTheEditor) {
    gui_test::menu_responder responder;
    const platform::ui::scoped_back_end answers{responder};
    with_standard_areas();
    ASSERT_TRUE(open());
    ASSERT_NE(menu(), nullptr);
    std::ofstream(projects_folder() + "/Broken.qwip", std::ios::binary) << std::string("prjt\0\0\0\xff", 8);
    project* before = &current();
    responder.choose("project / Broken");
    ASSERT_TRUE(menu()->popup(driver.frame(), {}));
    driver.idle();
    EXPECT_FALSE(editor->main_view->is_busy_cover_shown());
    EXPECT_EQ(&current(), before);
    EXPECT_EQ(responder.alerts_asked().size(), 1u);
}

} // namespace
