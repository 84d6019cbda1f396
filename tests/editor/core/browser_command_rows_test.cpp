// The browser page's rows of the dispatcher on the standard editor: the type tabs on press and
// release, the navigation at the ends of the history, the options each type keeps, and the
// load, add, import, play and stop buttons on the types that have none of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "browser_rows_fixture.h"
#include "controls/option_menu_control.h"
#include "editor/browser/browser_test_kind.h"
#include "editor/menus/browser_import_menu.h"
#include "engine/project/multi.h"

namespace browser_command_tests {

using namespace browser_rows_test;
using info_type = quendel::global_obl_browser_info;

class BrowserCommands : public ::testing::Test, public browser_rows_editor {
protected:
    BrowserCommands() { EXPECT_TRUE(open()); }
};

TEST_F(BrowserCommands, ATabPressChoosesItsTypeAndAReleaseOnlyUpdates) {
    const struct {
        int32_t tag;
        float v;
        int32_t type; // afterwards
    } steps[] = {
        {-537, 1.0f, info_type::type_audio_files},
        {-537, 1.0f, info_type::type_audio_files}, // the shown type's tab again
        {-533, 0.0f, info_type::type_audio_files}, // a release
        {-533, 1.0f, info_type::type_layer_sets},
        {-536, 1.0f, info_type::type_midi_files},
        {-535, 1.0f, info_type::type_sections},
        {-532, 1.0f, info_type::type_projects},
        {-534, 1.0f, info_type::type_layers},
    };
    for (const auto& s : steps) {
        change(s.tag, s.v);
        EXPECT_EQ(browser().browser_type, s.type) << s.tag << " " << s.v;
        // Each change, pressed or not, leaves the tabs as the type says.
        for (int32_t tab : {-532, -533, -534, -535, -536, -537}) {
            const bool own = (tab == -537 && s.type == 4) || (tab == -533 && s.type == 1) ||
                             (tab == -536 && s.type == 5) || (tab == -535 && s.type == 3) ||
                             (tab == -532 && s.type == 2) || (tab == -534 && s.type == 0);
            EXPECT_EQ(value(tab), own ? 1.0f : 0.0f) << s.tag << " tab " << tab;
        }
    }
    EXPECT_EQ(alert_count(), 0u);
}

TEST_F(BrowserCommands, BackAndForwardAtTheEndsMoveNothingAndStillUpdate) {
    auto& layers = browser().layers;
    ASSERT_EQ(layers.history_index, 0u);
    control<VST::Controls::text_edit>(-547)->set_text("stale");
    press(-540);
    EXPECT_EQ(layers.history_index, 0u);
    EXPECT_EQ(layers.current_path, "/");
    EXPECT_EQ(text(-547), "/");
    control<VST::Controls::text_edit>(-547)->set_text("stale");
    press(-564);
    EXPECT_EQ(layers.history_index, 0u);
    EXPECT_EQ(text(-547), "/");
    // A release of a push button does nothing at all.
    control<VST::Controls::text_edit>(-547)->set_text("stale");
    change(-540, 0.0f);
    EXPECT_EQ(text(-547), "stale");
}

TEST_F(BrowserCommands, HomeAndClearEndTheSearchOfTheShownType) {
    browser().layers.set_search_string("pad");
    browser().sections.set_search_string("verse");
    // A search still running is only stopped, its text kept.
    ASSERT_TRUE(browser_test::wait_idle(browser().layers));
    ASSERT_TRUE(browser_test::wait_idle(browser().sections));
    press(-546);
    EXPECT_EQ(browser().layers.search_string, "");
    EXPECT_EQ(browser().sections.search_string, "verse");
    browser().browser_type = info_type::type_sections;
    press(-538);
    EXPECT_EQ(browser().sections.search_string, "");
    EXPECT_EQ(browser().sections.current_path, "/");
    EXPECT_EQ(text(-545), "");
}

TEST_F(BrowserCommands, EachOptionReachesOnlyTheTypesThatKeepIt) {
    auto& b = browser();
    const int32_t midi_layout = b.midi_files.import_layout;
    // Made with the MIDI browser's auto preview off and its file tempo on.
    ASSERT_FALSE(b.midi_files.auto_preview);
    ASSERT_TRUE(b.midi_files.preview_at_file_tempo);
    const struct {
        int32_t type;
        int32_t tag;
        float v;
        bool details_layers, details_audio, audio_preview, midi_preview, midi_tempo;
    } rows[] = {
        // The details switch is every type's own.
        {info_type::type_layers, -541, 0.0f, false, true, true, false, true},
        {info_type::type_audio_files, -541, 0.0f, false, false, true, false, true},
        // Auto preview: the file browsers only.
        {info_type::type_layers, -542, 0.0f, false, false, true, false, true},
        {info_type::type_audio_files, -542, 0.0f, false, false, false, false, true},
        {info_type::type_midi_files, -542, 1.0f, false, false, false, true, true},
        // The file's tempo: the MIDI browser only.
        {info_type::type_audio_files, -566, 0.0f, false, false, false, true, true},
        {info_type::type_midi_files, -566, 0.0f, false, false, false, true, false},
    };
    for (const auto& r : rows) {
        b.browser_type = r.type;
        change(r.tag, r.v);
        EXPECT_EQ(b.layers.show_details, r.details_layers) << r.tag << " " << r.type;
        EXPECT_EQ(b.audio.show_details, r.details_audio) << r.tag << " " << r.type;
        EXPECT_EQ(b.audio.auto_preview, r.audio_preview) << r.tag << " " << r.type;
        EXPECT_EQ(b.midi_files.auto_preview, r.midi_preview) << r.tag << " " << r.type;
        EXPECT_EQ(b.midi_files.preview_at_file_tempo, r.midi_tempo) << r.tag << " " << r.type;
    }
    // The layout menu's value becomes the shown file browser's import layout.
    auto* menu = dynamic_cast<VST::quendel::browser_import_menu*>(
        control<VST::Controls::dynamic_option_menu_ex>(-560)->get_menu());
    ASSERT_NE(menu, nullptr);
    // The audio browser's full list of layouts, then a choice in it.
    b.browser_type = info_type::type_audio_files;
    editor->update_browser_controls();
    // As a choice in the menu: the menu takes the item, the control reports.
    menu->set_value(0x402);
    editor->valueChanged(nullptr, control<platform::gui::CControl>(-560));
    EXPECT_EQ(b.audio.import_layout, 0x402);
    EXPECT_EQ(b.midi_files.import_layout, midi_layout);
}

TEST_F(BrowserCommands, CommandsOnTypesWithoutThemDoNothing) {
    layer_audio* first = add_layer();
    layer_audio* second = add_layer(false);
    second->set_selected(true);
    const std::size_t layers = current().get_selected_multi().get_layer_count();
    const struct {
        int32_t type;
        int32_t tag;
    } rows[] = {
        {info_type::type_audio_files, -579},                                   // load
        {info_type::type_midi_files, -579},  {info_type::type_projects, -588}, // add
        {info_type::type_sections, -588},    {info_type::type_audio_files, -588},
        {info_type::type_layers, -562},     // import
        {info_type::type_projects, -580},   // play
        {info_type::type_sections, -581},   // stop
        {info_type::type_midi_files, -581}, // stop with two layers selected
        {info_type::type_layers, -561},     // the key menu
    };
    for (const auto& r : rows) {
        browser().browser_type = r.type;
        events().clear();
        press(r.tag);
        EXPECT_TRUE(events().empty()) << r.type << " " << r.tag;
        EXPECT_EQ(current().get_selected_multi().get_layer_count(), layers) << r.type << " " << r.tag;
    }
    EXPECT_EQ(alert_count(), 0u);
    EXPECT_TRUE(first->is_selected());
}

TEST_F(BrowserCommands, TheFileBrowsersCommandsActOnTheirSelectedFiles) {
    write_audio("a.wav", short_wav());
    add_layer();
    select_audio(browser().audio, {"a.wav"});
    browser().browser_type = info_type::type_audio_files;
    // Play auditions the one selected file through the editor.
    events().clear();
    press(-580);
    EXPECT_NE(std::find(events().begin(), events().end(), 0x1002D), events().end());
    // Import asks first; cancelled, nothing is imported.
    ui.queue_alert_answer(1);
    events().clear();
    press(-562);
    ASSERT_EQ(alert_count(), 1u);
    EXPECT_EQ(ui.alerts_asked()[0].message, "Are you sure to import the selected Audio File(s)?");
    EXPECT_EQ(std::find(events().begin(), events().end(), 0x10023), events().end());
}

} // namespace browser_command_tests
