#include "plugin/hd_access.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/test_environment.h"
#include "base/test_temp_folder.h"
#include "ui/scripted_back_end.h"

namespace {

using testing_support::temp_folder;

class HdAccess : public ::testing::Test {
protected:
    HdAccess() {
        env.set("OBERLUNE_DOCUMENTS_DIR", tmp.folder("docs"));
        tmp.file("picked/a.qwil", "a");
        tmp.file("picked/b.wav", "b");
    }
    std::string user(const std::string& relative) const { return tmp / ("docs/HOLVO/Oberlune/" + relative); }

    temp_folder tmp;
    testing_support::scoped_environment env;
    platform::ui::scripted_back_end ui;
    platform::ui::scoped_back_end installed{ui};
    quendel::settings::global_settings settings;
    hd_access access{settings};
};

TEST_F(HdAccess, DialogsStartInTheUsersStandardFolders) {
    files::filepath folder;
    std::string name = "Pad";
    access.choose_layer_set_file();
    access.choose_project_file();
    EXPECT_FALSE(access.choose_project_save_location(folder, name));
    EXPECT_FALSE(access.choose_favorite_save_location(folder, name, nullptr, "qwil"));
    EXPECT_FALSE(access.save_section_file_dialog(folder, name));
    EXPECT_EQ(name, "Pad") << "a cancelled dialog changes nothing";
    const auto asked = ui.dialogs_asked();
    ASSERT_EQ(asked.size(), 5u);
    EXPECT_EQ(asked[0].start_folder, user("layer sets"));
    EXPECT_EQ(asked[1].start_folder, user("projects"));
    EXPECT_EQ(asked[2].start_folder, user("projects"));
    EXPECT_EQ(asked[2].file_types, (std::vector<std::string>{"qwip"}));
    EXPECT_EQ(asked[2].file_name, "Pad.qwip");
    EXPECT_EQ(asked[3].start_folder, user("layers/my favorites"));
    EXPECT_EQ(asked[4].start_folder, user("Sections"));
    EXPECT_EQ(asked[4].file_types, (std::vector<std::string>{"qwis"}));
}

TEST_F(HdAccess, ChosenLayersBecomeRecentAndImportFoldersAreRemembered) {
    ui.queue_file_dialog_answer({true, {tmp / "picked/a.qwil"}});
    EXPECT_EQ(access.choose_layer_file().get_path(), tmp / "picked/a.qwil");
    EXPECT_EQ(access.get_recent_layers(), (std::vector<std::string>{tmp / "picked/a.qwil"}));
    EXPECT_EQ(settings.recent_layers.get(), access.get_recent_layers()) << "one list";

    std::vector<files::filepath> chosen;
    access.choose_audio_files(chosen);
    EXPECT_TRUE(chosen.empty());
    ui.queue_file_dialog_answer({true, {tmp / "picked/b.wav"}});
    access.choose_audio_files(chosen);
    ASSERT_EQ(chosen.size(), 1u);
    chosen.clear();
    access.choose_audio_files(chosen);
    access.choose_midi_files(chosen);
    const auto asked = ui.dialogs_asked();
    ASSERT_EQ(asked.size(), 5u);
    EXPECT_EQ(asked[1].start_folder, user("audio files"));
    EXPECT_EQ(asked[3].start_folder, tmp / "picked") << "the folder of the last choice";
    EXPECT_EQ(asked[4].start_folder, user("midi files")) << "MIDI imports remember their own";

    files::filepath folder;
    std::string name = "x";
    ui.queue_file_dialog_answer({true, {tmp / "picked/a.qwil"}});
    EXPECT_TRUE(access.open_section_file().is_valid());
    ui.queue_file_dialog_answer({true, {tmp / "picked/ok.qwis"}});
    EXPECT_TRUE(access.save_section_file_dialog(folder, name));
    EXPECT_EQ(folder.get_path(), tmp / "picked");
    EXPECT_EQ(name, "ok.qwis");
}

TEST_F(HdAccess, SectionClipboardIsSharedText) {
    EXPECT_EQ(access.get_section_clipboard(), "");
    access.set_section_clipboard(std::string("sctf\0\1", 6));
    EXPECT_EQ(access.get_section_clipboard(), std::string("sctf\0\1", 6));
}

} // namespace
