#include "base/platform/dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/err/exception.h"
#include "base/files/file_error.h"
#include "base/test_temp_folder.h"
#include "ui/scripted_back_end.h"

namespace {

using testing_support::temp_folder;

std::vector<std::string> g_log;
void capture(const std::string& message, int, int) { g_log.push_back(message); }

TEST(Dialogs, HeadlessAnswersAtOnceWithCancelAndLogsTheQuestion) {
    ASSERT_EQ(platform::ui::set_back_end(nullptr), nullptr) << "tests start headless";
    temp_folder tmp;
    g_log.clear();
    err::set_log_hook(&capture);

    platform::message_box("Sample not found!", platform::alert_title);
    const bool ok = platform::message_box_ok_cancel("Some zones cannot be pasted. Continue?", platform::alert_title);
    const bool yes = platform::message_box_yes_no("Are you sure to delete the selected Section?", platform::alert_title);
    files::filepath out_folder(tmp.path());
    const files::filepath chosen =
        platform::open_file_dialog("Open", files::filepath(tmp.path()), {"wav"}, &out_folder);
    std::string name = "untitled";
    files::filepath folder(tmp.path());
    const bool saved = platform::save_file_dialog("Save", folder, name, "qwis");
    err::set_log_hook(nullptr);

    EXPECT_FALSE(ok);
    EXPECT_FALSE(yes);
    EXPECT_FALSE(chosen.is_valid());
    EXPECT_TRUE(out_folder == files::filepath(tmp.path())) << "a cancelled dialog changes nothing";
    EXPECT_FALSE(saved);
    EXPECT_EQ(name, "untitled");
    ASSERT_EQ(g_log.size(), 5u);
    EXPECT_NE(g_log[0].find("Sample not found!"), std::string::npos);
    EXPECT_NE(g_log[0].find("\"OK\""), std::string::npos);
    EXPECT_NE(g_log[1].find("answered \"Cancel\""), std::string::npos) << g_log[1];
    EXPECT_NE(g_log[2].find("answered \"No\""), std::string::npos) << g_log[2];
    EXPECT_NE(g_log[3].find("cancelled"), std::string::npos);
}

TEST(Dialogs, ScriptedAnswersAreReplayedInOrder) {
    temp_folder tmp;
    const std::string song = tmp.file("songs/a.wav", "");
    const std::string other = tmp.file("songs/b.wav", "");
    platform::ui::scripted_back_end script;
    platform::ui::scoped_back_end installed(script);

    script.queue_alert_answer(0);
    script.queue_alert_answer(1);
    script.queue_alert_answer(0);
    EXPECT_TRUE(platform::message_box_ok_cancel("continue?", platform::alert_title));
    EXPECT_FALSE(platform::message_box_ok_cancel("continue?", platform::alert_title));
    EXPECT_TRUE(platform::message_box_yes_no("delete?", platform::alert_title));
    EXPECT_FALSE(platform::message_box_yes_no("nothing queued", platform::alert_title));

    const std::vector<platform::ui::alert> asked = script.alerts_asked();
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0].title, "Holvo Oberlune");
    EXPECT_EQ(asked[0].buttons, (std::vector<std::string>{"OK", "Cancel"}));
    EXPECT_EQ(asked[0].style, platform::ui::alert_style::critical);
    EXPECT_EQ(asked[2].buttons, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(asked[2].style, platform::ui::alert_style::informational);
    EXPECT_EQ(script.unanswered(), 1);

    // Open dialogs: the choice and its folder; a vanished choice is left out.
    script.queue_file_dialog_answer({true, {song}});
    script.queue_file_dialog_answer({true, {other, tmp / "songs/gone.wav", song}});
    files::filepath out_folder;
    const files::filepath one = platform::open_file_dialog("Open", files::filepath(), {}, &out_folder);
    EXPECT_EQ(one.get_path(), song);
    EXPECT_EQ(out_folder.get_path(), tmp / "songs");
    std::vector<files::filepath> many;
    platform::open_files_dialog(many, "Open", files::filepath(tmp.path()), {}, nullptr);
    ASSERT_EQ(many.size(), 2u);
    EXPECT_EQ(many[0].get_path(), other);
    EXPECT_EQ(many[1].get_path(), song);
    const std::vector<platform::ui::file_dialog> dialogs = script.dialogs_asked();
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].start_folder, "") << "an invalid start folder is not passed on";
    EXPECT_EQ(dialogs[1].start_folder, tmp.path());
    EXPECT_EQ(dialogs[1].kind, platform::ui::dialog_kind::open_files);

    // Folders.
    script.queue_file_dialog_answer({true, {tmp / "songs"}});
    EXPECT_EQ(platform::choose_folder_dialog("Folder", files::filepath(), {}).get_path(), tmp / "songs");
    script.queue_file_dialog_answer({false, {tmp / "songs"}});
    std::vector<files::filepath> folders;
    platform::choose_folders_dialog(folders, "Folders", files::filepath(), {});
    EXPECT_TRUE(folders.empty()) << "not confirmed";
}

TEST(Dialogs, SaveDialogProposesAndReturnsTheNameWithItsType) {
    temp_folder tmp;
    tmp.folder("projects");
    platform::ui::scripted_back_end script;
    platform::ui::scoped_back_end installed(script);

    // Confirmed without editing the proposed name.
    script.queue_file_dialog_answer({true, {tmp / "projects/untitled.qwis"}});
    files::filepath folder(tmp.path());
    std::string name = "untitled";
    EXPECT_TRUE(platform::save_file_dialog("Save", folder, name, "qwis"));
    EXPECT_EQ(script.dialogs_asked().back().file_name, "untitled.qwis");
    EXPECT_EQ(script.dialogs_asked().back().file_types, (std::vector<std::string>{"qwis"}));
    EXPECT_EQ(folder.get_path(), tmp / "projects");
    EXPECT_EQ(name, "untitled.qwis");

    // A typed name without the extension gets it, as the panel would add it.
    script.queue_file_dialog_answer({true, {tmp / "song"}});
    EXPECT_TRUE(platform::save_file_dialog("Save", folder, name, "qwis"));
    EXPECT_EQ(folder.get_path(), tmp.path());
    EXPECT_EQ(name, "song.qwis");

    // Cancelled, or into a folder that is not there: nothing changes.
    script.queue_file_dialog_answer({false, {}});
    script.queue_file_dialog_answer({true, {tmp / "missing/x.qwis"}});
    EXPECT_FALSE(platform::save_file_dialog("Save", folder, name, "qwis"));
    EXPECT_FALSE(platform::save_file_dialog("Save", folder, name, "qwis"));
    EXPECT_EQ(name, "song.qwis");
    EXPECT_EQ(folder.get_path(), tmp.path());
}

TEST(Dialogs, PasteboardHoldsTextOrFiles) {
    temp_folder tmp;
    const std::string file = tmp.file("zone.wav", "");
    platform::ui::scripted_back_end script;
    platform::ui::scoped_back_end installed(script);

    EXPECT_EQ(platform::paste_text_from_pasteboard(), "");
    EXPECT_FALSE(platform::paste_file_from_pasteboard().is_valid());
    platform::copy_text_to_pasteboard("layer one");
    EXPECT_EQ(platform::paste_text_from_pasteboard(), "layer one");
    EXPECT_FALSE(platform::paste_file_from_pasteboard().is_valid()) << "only text on the pasteboard";
    platform::copy_file_to_pasteboard(files::filepath(file));
    EXPECT_EQ(platform::paste_file_from_pasteboard().get_path(), file);
    EXPECT_EQ(platform::paste_text_from_pasteboard(), "") << "copying a file replaced the text";

    platform::ui::pasteboard_content listed;
    listed.has_files = true;
    listed.files = {"", tmp / "missing.wav"};
    script.set_pasteboard(listed);
    EXPECT_THROW(platform::paste_file_from_pasteboard(), files::error::file_path);
    listed.files = {"", ""};
    script.set_pasteboard(listed);
    EXPECT_FALSE(platform::paste_file_from_pasteboard().is_valid());
}

TEST(Dialogs, SaveChangesMapsTheThreeButtonsAndAnythingElseToCancel) {
    {
        platform::ui::scripted_back_end script;
        platform::ui::scoped_back_end installed(script);
        const struct {
            int button;
            int expected;
        } cases[] = {{0, 1}, {1, 2}, {2, 0}, {-1, 0}, {7, 0}};
        // Over the editor it comes from.
        const int editor_frame = 0;
        for (const auto& c : cases) {
            script.queue_alert_answer(c.button);
            EXPECT_EQ(platform::ask_save_changes("Holvo Oberlune", "Do you want to save this Project?", &editor_frame),
                      c.expected)
                << "button " << c.button;
        }
        const std::vector<platform::ui::alert> asked = script.alerts_asked();
        ASSERT_EQ(asked.size(), 5u);
        EXPECT_EQ(asked[0].parent, &editor_frame);
        EXPECT_EQ(asked[0].title, "Holvo Oberlune");
        EXPECT_EQ(asked[0].message, "Do you want to save this Project?");
        EXPECT_EQ(asked[0].buttons, (std::vector<std::string>{"Save", "Don't Save", "Cancel"}));
        EXPECT_EQ(asked[0].default_button, 0);
        EXPECT_EQ(asked[0].cancel_button, 2);
        EXPECT_EQ(script.unanswered(), 0);
    }
    // Nobody there: the cancel button answers, never "Save".
    g_log.clear();
    err::set_log_hook(&capture);
    EXPECT_EQ(platform::ask_save_changes("Holvo Oberlune", "Do you want to save this Project?"), 0);
    err::set_log_hook(nullptr);
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_NE(g_log[0].find("answered \"Cancel\""), std::string::npos) << g_log[0];
}

} // namespace
