// The save question as a host asks it through its vendor request: asked only when the project
// holds edits since it was last loaded or saved whole, and then "Save" writes the project's own
// file, or the file the musician chooses when it has none, "Don't Save" goes on, "Cancel" (or a
// save that wrote nothing) refuses.
#include "plugin/project_save_question.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/project/project.h"
#include "plugin/patch_files.h"
#include "plugin/project_patch.h"
#include "ui/scripted_back_end.h"
#include "vst_test_host.h"

namespace {

class ProjectSaveQuestion : public test_support::VstTestHost {
public:
    ProjectSaveQuestion() { open(); }

    intptr_t ask() {
        return dispatch(effVendorSpecific, vst::oberlune_request::vendor, vst::oberlune_request::ask_save_project);
    }
    // Whether the request asks now; nobody answers, which is "Cancel": nothing changes.
    bool asks() {
        const std::size_t before = ui.alerts_asked().size();
        const intptr_t answer = ask();
        const bool asked = ui.alerts_asked().size() != before;
        EXPECT_EQ(answer, asked ? 0 : 2);
        return asked;
    }
    project& current() { return plugin->get_engine().get_project(); }

    platform::ui::scripted_back_end ui;
    platform::ui::scoped_back_end installed{ui};
};

TEST_F(ProjectSaveQuestion, OnlyEditsSinceTheLastLoadOrSaveAreAsked) {
    const std::string kit = make_kit();
    const struct {
        const char* step;
        std::function<void()> act;
        bool asked;
    } steps[] = {
        {"a new instance", [] {}, false},
        {"a layer added", [&] { ASSERT_EQ(load(kit), 1) << request_error(); }, true},
        {"the host keeps its state of it", [&] { ASSERT_FALSE(chunk().empty()); }, true},
        {"the host restores that state", [&] { ASSERT_EQ(set_chunk(chunk()), 1) << request_error(); }, false},
        // As a block does when the host reports a tempo or stops reporting one.
        {"the host's tempo came or went",
         [&] { current().set_flags(current().get_flags() ^ project::flag_host_tempo_seen); }, false},
        {"a preference flipped", [&] { current().flip_flags(0x8); }, true},
        {"and flipped back", [&] { current().flip_flags(0x8); }, false},
        {"a project file loaded",
         [&] {
             current().flip_flags(0x8);
             std::string bytes;
             patch_files::create_project_chunk(bytes, current());
             const std::string file = tmp.file("Stored.qwip", bytes);
             ASSERT_EQ(load(file), 1) << request_error();
         },
         false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.act();
        EXPECT_EQ(asks(), s.asked);
    }
}

TEST_F(ProjectSaveQuestion, TheMusiciansAnswerSavesGoesOnOrRefuses) {
    struct answer_case {
        const char* name;
        int button;
        // The save dialog's answer, when it is asked.
        platform::ui::file_dialog_answer dialog;
        intptr_t answer;
        bool written;
        const char* error; // a part of the request's error text ("" for none)
    };
    const std::string kept = tmp.folder("saved") + "/Kept";
    const answer_case cases[] = {
        {"Save", 0, {true, {kept}}, 1, true, ""},
        {"Save, the dialog cancelled", 0, {false, {}}, 0, false, "no file was chosen"},
        {"Save, the write failing", 0, {true, {tmp / "saved/Folder"}}, 0, false, "The project was not saved"},
        {"Don't Save", 1, {}, 2, false, ""},
        {"Cancel", 2, {}, 0, false, "\"Cancel\" was chosen"},
    };
    const std::string kit = make_kit();
    // A folder where the file would go: no file can be written there.
    tmp.folder("saved/Folder.qwip");
    for (const answer_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(kept + ".qwip");
        ASSERT_EQ(load(kit), 1) << request_error();
        const std::string name = current().get_name();
        const std::string before = chunk();
        const std::size_t alerts = ui.alerts_asked().size();
        ui.queue_alert_answer(c.button);
        if (c.button == 0) ui.queue_file_dialog_answer(c.dialog);

        EXPECT_EQ(ask(), c.answer);
        EXPECT_EQ(std::filesystem::exists(kept + ".qwip"), c.written);
        const std::string error = request_error();
        if (*c.error == '\0') EXPECT_EQ(error, "");
        else EXPECT_NE(error.find(c.error), std::string::npos) << error;
        if (std::string(c.name) == "Save, the write failing") {
            // The musician is told, beside the host.
            ASSERT_EQ(ui.alerts_asked().size(), alerts + 2);
            EXPECT_NE(ui.alerts_asked().back().message.find("The project was not saved"), std::string::npos);
        }
        if (c.written) {
            // The file holds the project as it is now, under the file's name; nothing is left to save.
            EXPECT_EQ(current().get_name(), "Kept");
            EXPECT_EQ(testing_support::temp_folder::read(kept + ".qwip"), chunk());
            EXPECT_FALSE(asks());
        } else {
            EXPECT_EQ(current().get_name(), name);
            EXPECT_EQ(chunk(), before) << "nothing changed";
            EXPECT_TRUE(asks()) << "still modified";
        }
    }
}

// "Save" asks where only when the project has no file of its own to write: a URL whose file is
// gone, or that names a folder, is no file of its own.
TEST_F(ProjectSaveQuestion, SaveWritesTheProjectsOwnFileWithoutAskingWhere) {
    const std::string kit = make_kit();
    const std::string song = tmp.file("docs/HOLVO/Oberlune/projects/Song.qwip", "an older save");
    tmp.folder("docs/HOLVO/Oberlune/projects/Folder.qwip");
    const std::string chosen = tmp.folder("saved") + "/Chosen";
    const struct {
        const char* url;
        bool dialog;
        const char* written; // the file that holds the project afterwards
    } cases[] = {
        {"com.files.home/projects/Song.qwip", false, song.c_str()},
        {"com.files.home/projects/Gone.qwip", true, nullptr},
        {"com.files.home/projects/Folder.qwip", true, nullptr},
        {"", true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        std::filesystem::remove(chosen + ".qwip");
        ASSERT_EQ(load(kit), 1) << request_error();
        current().set_file_url(c.url);
        const std::size_t dialogs = ui.dialogs_asked().size();
        ui.queue_alert_answer(0);
        if (c.dialog) ui.queue_file_dialog_answer({true, {chosen}});
        EXPECT_EQ(ask(), 1) << request_error();
        EXPECT_EQ(ui.dialogs_asked().size(), dialogs + (c.dialog ? 1u : 0u));
        const std::string file = c.written ? std::string(c.written) : chosen + ".qwip";
        EXPECT_EQ(testing_support::temp_folder::read(file), chunk()) << "the project as it is now";
        EXPECT_EQ(current().get_name(), c.written ? "Song" : "Chosen");
        if (c.written) {
            EXPECT_EQ(current().get_file_url(), c.url) << "it stays the project's file";
        }
        EXPECT_FALSE(asks()) << "nothing is left to save";
    }
}

} // namespace
