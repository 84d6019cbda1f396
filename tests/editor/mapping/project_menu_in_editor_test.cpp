// The project control of the opened editor with its menu: the menu the construction gives it,
// its text following the project after a save and a load through the menu, the busy cover
// gone again after a load that fails, and the save question drawn over the editor before a
// modified project is loaded over or given up to the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/platform/dialogs.h"
#include "controls/option_menu_control.h"
#include "editor/core/editor_fixture.h"
#include "editor/mapping/project_option_menu.h"
#include "editor/menus/menu_review.h"
#include "gui/desktop_back_end.h"
#include "gui/drawn_dialog.h"
#include "gui_support/menu_responder.h"
#include "plugin/global_data.h"
#include "plugin/project_patch.h"
#include "plugin/project_save_question.h"
#include "ui/scripted_back_end.h"
#include "vsthost/oberlune_requests.h"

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
    std::vector<std::string> layer_names() {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < current().get_multi_count(); ++i)
            current().get_multi(i).for_each_layer([&](dsp::sampler::layer_audio& l) { names.push_back(l.get_name()); });
        return names;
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
    // Opened on the instance's first project: nothing to save.
    EXPECT_FALSE(oberlune::is_project_modified(engine()));

    const std::string folder = projects_folder();
    responder.queue_file_dialog_answer({true, {folder + "/Evening"}});
    responder.choose("save as...");
    ASSERT_TRUE(menu()->popup(driver.frame(), {}));
    EXPECT_EQ(shown_text(), "Evening");

    responder.queue_alert_answer(0);
    responder.choose("clear");
    ASSERT_TRUE(menu()->popup(driver.frame(), {}));
    EXPECT_EQ(shown_text(), "new project");
    // The editor taking the new project back changes nothing that would be asked for.
    EXPECT_FALSE(oberlune::is_project_modified(engine()));
    responder.choose("project / Evening");
    ASSERT_TRUE(menu()->popup(driver.frame(), {}));
    EXPECT_EQ(current().get_file_url(), "com.files.home/projects/Evening.qwip");
    EXPECT_EQ(shown_text(), "Evening");
    EXPECT_FALSE(oberlune::is_project_modified(engine()));
    EXPECT_FALSE(editor->main_view->is_busy_cover_shown());
    // Only the question of "clear".
    EXPECT_EQ(responder.alerts_asked().size(), 1u);
}

// Menus and file dialogs answered by label and script as the responder answers them; alerts
// drawn as a desktop session draws them over the editor, and answered by the key or the click a
// person gives.
class drawn_alerts : public gui_test::menu_responder {
public:
    int show_alert(const platform::ui::alert& question) override {
        shown.push_back(question);
        return desktop.show_alert(question);
    }
    // Return presses the default button, Escape the cancel button; any other button is clicked.
    void answer_save_question(const std::string& button) {
        using platform::gui::modal_event;
        if (button == "Save") return host.script({{modal_event::key, {}, VKEY_RETURN}});
        if (button == "Cancel") return host.script({{modal_event::key, {}, VKEY_ESCAPE}});
        platform::ui::alert question;
        question.title = platform::alert_title;
        question.message = oberlune::save_question;
        question.buttons = {"Save", "Don't Save", "Cancel"};
        question.cancel_button = 2;
        const platform::gui::CRect place = platform::gui::drawn_dialog(question).button_rect(1);
        const platform::gui::CPoint centre((place.left + place.right) / 2, (place.top + place.bottom) / 2);
        modal_event press{modal_event::mouse_down, centre};
        press.buttons = platform::gui::kLButton;
        modal_event release{modal_event::mouse_up, centre};
        host.script({press, release});
    }

    // Each file dialog's title and the count of alerts shown before it opened.
    platform::ui::file_dialog_answer show_file_dialog(const platform::ui::file_dialog& question) override {
        dialogs.emplace_back(question.title, shown.size());
        return menu_responder::show_file_dialog(question);
    }

    platform::gui::headless_modal_host host{platform::gui::CRect(0, 0, 1280, 900)};
    platform::gui::desktop_back_end desktop{host, [](const std::string&) {}};
    std::vector<platform::ui::alert> shown;
    std::vector<std::pair<std::string, std::size_t>> dialogs;
};

// The layer names of a project file.
std::vector<std::string> layers_in(const std::string& path, sampler_engine& engine) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    project_patch_reader reader(bytes, engine.get_settings(), engine.get_services().host, false, nullptr);
    std::vector<std::string> names;
    if (std::unique_ptr<project> read = reader.release_project())
        for (std::size_t i = 0; i < read->get_multi_count(); ++i)
            read->get_multi(i).for_each_layer([&](dsp::sampler::layer_audio& l) { names.push_back(l.get_name()); });
    return names;
}

// A musician who added a layer to a project saved as "Other" is asked before the project goes,
// through the project menu's "load" and through the host's request: "Save" writes the edited
// project to its own file without asking where, "Don't Save" writes nothing and goes on,
// "Cancel" changes nothing and refuses. The menu asks before its chooser opens.
TEST_F(ProjectMenuInEditor, TheSaveQuestionIsDrawnBeforeAModifiedProjectIsLoadedOverOrGivenUp) {
    drawn_alerts answers;
    const platform::ui::scoped_back_end installed{answers};
    with_standard_areas();
    ASSERT_TRUE(open());
    ASSERT_NE(menu(), nullptr);
    const std::string folder = projects_folder();
    const std::string own = folder + "/Other.qwip";
    answers.queue_file_dialog_answer({true, {folder + "/Other"}});
    answers.choose("save as...");
    ASSERT_TRUE(menu()->popup(driver.frame(), {}));
    ASSERT_EQ(shown_text(), "Other");

    struct path_case {
        const char* name;
        // Asks through its path; the host's request gives its answer (the menu: -1).
        std::function<intptr_t()> ask;
        // What the project is once the musician went on, and the chooser that opens for it.
        const char* gone_on_to;
        const char* chooser;
    };
    const path_case paths[] = {
        {"the menu's load",
         [&] {
             answers.queue_file_dialog_answer({true, {own}});
             answers.choose("load");
             EXPECT_TRUE(menu()->popup(driver.frame(), {}));
             return intptr_t(-1);
         },
         "Other", "Open Project"},
        {"the host's request",
         [&] { return dispatch(effVendorSpecific, vst::oberlune_request::vendor, vst::oberlune_request::ask_save_project); },
         nullptr, nullptr},
    };
    const struct {
        const char* button;
        bool written;
        bool gone_on;
        intptr_t request_answer;
    } answers_given[] = {
        {"Save", true, true, 1},
        {"Don't Save", false, true, 2},
        {"Cancel", false, false, 0},
    };
    const auto holds = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    int round = 0;
    for (const path_case& path : paths) {
        for (const auto& a : answers_given) {
            SCOPED_TRACE(std::string(path.name) + ", " + a.button);
            const std::string edit = "edit " + std::to_string(++round);
            add_layer()->set_name(edit);
            project* edited = &current();
            answers.answer_save_question(a.button);
            answers.shown.clear();
            answers.dialogs.clear();
            const int windows = answers.host.windows_opened();

            const intptr_t answered = path.ask();

            ASSERT_EQ(answers.shown.size(), 1u);
            EXPECT_EQ(answers.shown[0].message, "Do you want to save this Project?");
            EXPECT_EQ(answers.shown[0].buttons, (std::vector<std::string>{"Save", "Don't Save", "Cancel"}));
            EXPECT_EQ(answers.host.windows_opened(), windows + 1) << "the question is drawn";
            EXPECT_EQ(answers.host.events_left(), 0u) << "answered as scripted";
            if (round == 1)
                answers.host.save_last_png(menu_review::path("documents", "save_question.png"));
            if (path.gone_on_to == nullptr) {
                EXPECT_EQ(answered, a.request_answer);
            }
            // No file dialog asks where to save; the chooser opens once the question is answered.
            using opened = std::vector<std::pair<std::string, std::size_t>>;
            EXPECT_EQ(answers.dialogs, (path.chooser && a.gone_on ? opened{{path.chooser, 1}} : opened{}));
            EXPECT_EQ(holds(layers_in(own, engine()), edit), a.written) << "the edit is in the project's own file";
            if (a.gone_on && path.gone_on_to != nullptr) {
                EXPECT_NE(&current(), edited);
                EXPECT_EQ(shown_text(), path.gone_on_to);
                continue;
            }
            // Refused, or given up to the host: the project is the one edited, saved only by "Save".
            EXPECT_EQ(&current(), edited);
            EXPECT_TRUE(holds(layer_names(), edit));
            EXPECT_EQ(oberlune::is_project_modified(engine()), !a.written);
            EXPECT_EQ(shown_text(), "Other");
        }
    }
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
