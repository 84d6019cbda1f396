// The settings page's rows on the standard editor: values into the settings record, output
// counts held to the engine's output limit, the debug mode's alert, the folders and their
// dialogs, the tabs, the memory pair, and "settings.cfg" written by the save button alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/project/project.h"
#include "gui/view_container.h"
#include "plugin/global_settings.h"
#include "whole_plugin_rows_fixture.h"

namespace settings_rows_tests {

using namespace whole_plugin_rows;
using strings = std::vector<std::string>;

constexpr const char* saved_alert =
    "Holvo Oberlune: To change to your new configuration please close and re-open Oberlune.";

class SettingsRows : public ::testing::Test, public rows_editor {
protected:
    quendel::settings::global_settings& settings() { return editor->settings; }
    std::string settings_file() { return testing_support::temp_folder::read(tmp.folder("prefs") + "/settings.cfg"); }
    void choose_folder(const std::string& path, bool confirmed = true) {
        platform::ui::file_dialog_answer answer;
        answer.confirmed = confirmed;
        if (!path.empty()) answer.paths.push_back(path);
        ui.queue_file_dialog_answer(answer);
    }
};

TEST_F(SettingsRows, ValuesGoToTheRecordScaledAndHeld) {
    ASSERT_TRUE(open());
    auto& s = settings();
    const struct {
        int32_t tag;
        float v;
        const int32_t* field;
        int32_t expected;
    } cases[] = {
        {-75, 0.5f, &s.rf_hdd_preload, 1550},     {-75, 2.0f, &s.rf_hdd_preload, 3000},
        {-530, 0.25f, &s.minimum_mb_ram_to_use, 128}, {-191, 0.5f, &s.rf_hdd_cache_time, 10000},
        {-190, 0.0f, &s.rf_hdd_blocksize, 4096},  {-190, 1.0f, &s.rf_hdd_blocksize, 65536},
        // Between two page sizes: the nearer.
        {-190, 0.51f, &s.rf_hdd_blocksize, 36864},
    };
    for (const auto& c : cases) {
        change(c.tag, c.v);
        EXPECT_EQ(*c.field, c.expected) << c.tag << " " << c.v;
    }
    change_text(-600, "Ada");
    change_text(-601, "ada.example");
    EXPECT_EQ(s.default_author_name, "Ada");
    EXPECT_EQ(s.default_author_weblink, "ada.example");

    // The surround switch refreshes the grid at once.
    change(-77, 1.0f);
    EXPECT_TRUE(s.surround_mode);
    EXPECT_TRUE(shown(-494));
    change(-77, 0.0f);
    EXPECT_FALSE(shown(-494));

    // The memory pair stays opposite; the record follows the one changed.
    const struct {
        int32_t tag;
        float v;
        float other;
        bool memory_32;
    } pair[] = {{-272, 1.0f, 0.0f, false}, {-273, 1.0f, 0.0f, true}, {-272, 0.0f, 1.0f, true}, {-273, 0.0f, 1.0f, false}};
    for (const auto& p : pair) {
        change(p.tag, p.v);
        EXPECT_FLOAT_EQ(value(p.tag == -272 ? -273 : -272), p.other) << p.tag << " " << p.v;
        EXPECT_EQ(s.memory_32_bit_mode, p.memory_32) << p.tag << " " << p.v;
    }

    // The MIDI-input lock.
    change(-409, 1.0f);
    EXPECT_NE(current().get_flags() & project::flag_ignore_midi_input, 0u);
    change(-409, 0.0f);
    EXPECT_EQ(current().get_flags() & project::flag_ignore_midi_input, 0u);
    EXPECT_TRUE(alerts().empty());
}

TEST_F(SettingsRows, ANewLayerShowsTheDefaultAuthorOnItsInfoPage) {
    ASSERT_TRUE(open());
    change_text(-600, "Ada Quill");
    change_text(-601, "https://example.org/ada");
    click(-320);
    // The layer page's author name and weblink lines.
    EXPECT_EQ(text(-383), "Ada Quill");
    EXPECT_EQ(text(-384), "https://example.org/ada");
    EXPECT_EQ(text(-589), "");
}

TEST_F(SettingsRows, OutputCountsStayWithinTheEnginesLimit) {
    ASSERT_TRUE(open());
    auto& s = settings();
    // No engine limit: 256 channels.
    ASSERT_EQ(engine().get_output_channel_count(), -1);
    change(-79, 1.0f);
    EXPECT_EQ(s.stereo_outputs, 64);
    EXPECT_FLOAT_EQ(value(-79), 1.0f);
    change(-78, 1.0f);
    EXPECT_EQ(s.mono_outputs, 64);

    // Sixteen channels: stereo at the top gives 8, the control moves there, mono is cut to 0.
    engine().set_output_channel_count(16);
    change(-79, 1.0f);
    EXPECT_EQ(s.stereo_outputs, 8);
    EXPECT_FLOAT_EQ(value(-79), 8.0f / 64.0f);
    EXPECT_EQ(s.mono_outputs, 0);
    EXPECT_FLOAT_EQ(value(-78), 0.0f);
    change(-78, 0.5f);
    EXPECT_EQ(s.mono_outputs, 0);
    // Fewer stereo outputs leave room for mono ones.
    change(-79, 4.0f / 64.0f);
    change(-78, 1.0f);
    EXPECT_EQ(s.stereo_outputs, 4);
    EXPECT_EQ(s.mono_outputs, 8);
    EXPECT_FLOAT_EQ(value(-78), 8.0f / 64.0f);
}

TEST_F(SettingsRows, TheDebugModeWarnsOnlyWhenSwitchedOn) {
    ASSERT_TRUE(open());
    change(-797, 1.0f);
    EXPECT_TRUE(settings().debug_mode);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].rfind("Alert!: performance might suffer when activated!", 0), 0u) << alerts()[0];
    change(-797, 0.0f);
    EXPECT_FALSE(settings().debug_mode);
    EXPECT_EQ(alerts().size(), 1u);
}

TEST_F(SettingsRows, FoldersChangeOnlyForAChosenFolderAndTheFileOnlyOnSave) {
    ASSERT_TRUE(open());
    auto& s = settings();
    const std::string before = settings_file();
    const std::string kept = s.user_folder;
    const std::string chosen = tmp.folder("my sounds");
    const std::string a_file = tmp.file("not a folder.txt", "x");
    // Cancelled, gone, or a file: nothing changes.
    choose_folder(chosen, false);
    click(-264);
    choose_folder(tmp / "gone");
    click(-264);
    choose_folder(a_file);
    click(-264);
    EXPECT_EQ(s.user_folder, kept);
    ASSERT_EQ(ui.dialogs_asked().size(), 3u);
    EXPECT_EQ(ui.dialogs_asked()[0].title, "Change User Folder Location");

    choose_folder(chosen);
    click(-264);
    EXPECT_EQ(s.user_folder, chosen);
    EXPECT_EQ(text(-265), chosen);
    // The record changed, the file did not.
    EXPECT_EQ(settings_file(), before);

    // The quick links: chosen, shown, cleared.
    choose_folder(chosen);
    click(-802);
    EXPECT_EQ(s.quick_links[1], chosen);
    EXPECT_EQ(ui.dialogs_asked().back().title, "Change Quick Link 2 Folder Location");
    click(-804);
    EXPECT_EQ(opened(), strings{chosen});
    click(-805);
    EXPECT_EQ(s.quick_links[1], "");
    EXPECT_EQ(text(-803), "");
    // Showing a link that is none opens nothing.
    click(-804);
    EXPECT_EQ(opened().size(), 1u);
    EXPECT_EQ(settings_file(), before);

    // Reset gives the default user folder.
    click(-796);
    EXPECT_EQ(s.user_folder, quendel::settings::global_settings::default_user_folder().get_path());
    choose_folder(chosen);
    click(-264);
    EXPECT_TRUE(alerts().empty());

    click(-192);
    EXPECT_NE(settings_file().find("user folder = " + chosen), std::string::npos);
    EXPECT_EQ(alerts(), strings{saved_alert});
}

TEST_F(SettingsRows, AFailedSaveShowsItsErrorAndNoConfirmation) {
    ASSERT_TRUE(open());
    // A folder where the file should be: it cannot be replaced.
    const std::string file = tmp.folder("prefs") + "/settings.cfg";
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    std::filesystem::create_directory(file + "/inside");
    click(-192);
    const strings shown_alerts = alerts();
    ASSERT_EQ(shown_alerts.size(), 1u);
    EXPECT_EQ(shown_alerts[0].rfind("Holvo Oberlune: ", 0), 0u);
    EXPECT_NE(shown_alerts[0], saved_alert);
    EXPECT_TRUE(std::filesystem::is_directory(file + "/inside"));
}

TEST_F(SettingsRows, OneTabIsSelectedAndPressingItAgainKeepsIt) {
    ASSERT_TRUE(open());
    const int32_t tabs[] = {-810, -811, -812, -813, -815};
    auto pages = [this] {
        return std::vector<platform::gui::CViewContainer*>{editor->settings_tab_a, editor->settings_tab_b,
                                                          editor->settings_tab_c, editor->settings_tab_d,
                                                          editor->settings_tab_e};
    };
    for (int i = 0; i < 5; ++i) {
        // The on/off button of the shown tab turns off when pressed again.
        for (float v : {1.0f, 0.0f}) {
            change(tabs[i], v);
            for (int k = 0; k < 5; ++k) {
                EXPECT_FLOAT_EQ(value(tabs[k]), k == i ? 1.0f : 0.0f) << i << " " << k << " " << v;
                ASSERT_NE(pages()[std::size_t(k)], nullptr);
                EXPECT_EQ(pages()[std::size_t(k)]->isVisible(), k == i) << i << " " << k << " " << v;
            }
        }
    }
}

} // namespace settings_rows_tests
