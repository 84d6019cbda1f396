// The library tab's rows on the standard editor, over library folders the tests make: the add
// dialog's folders walked up to their library, the user folder refused, the alerts that follow,
// and the remove question asked only with a library chosen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/core/construct_settings_page.h"
#include "plugin/global_data.h"
#include "plugin/oberlune_libraries.h"
#include "whole_plugin_rows_fixture.h"

namespace library_rows_tests {

using namespace whole_plugin_rows;
using strings = std::vector<std::string>;

constexpr const char* no_library_alert = "Alert!: the selected folder contains no valid library!";
constexpr const char* user_folder_alert = "Alert!: you cannot add your user folder as library!";

class LibraryRows : public ::testing::Test, public rows_editor {
protected:
    quendel::settings::oberlune_libraries& libraries() { return plugin->get_global_data().get_libraries(); }
    strings locations() {
        strings found;
        for (const auto& l : libraries().get_libraries()) found.push_back(l.location);
        return found;
    }
    bool listed(const std::string& folder) {
        const strings l = locations();
        return std::find(l.begin(), l.end(), folder) != l.end();
    }
    // The remove button; tag -951's entry holds custom knob 58's name field.
    void click_remove() {
        auto* button = dynamic_cast<platform::gui::CControl*>(
            editor->controls.at(std::size_t(VST::quendel::settings_page::remove_library_entry)));
        ASSERT_NE(button, nullptr);
        ASSERT_EQ(button->getTag(), -951);
        for (float v : {1.0f, 0.0f}) {
            button->setValue(v);
            editor->valueChanged(nullptr, button);
        }
    }
    void choose(const strings& folders, bool confirmed = true) {
        platform::ui::file_dialog_answer answer;
        answer.confirmed = confirmed;
        answer.paths = folders;
        ui.queue_file_dialog_answer(answer);
    }
};

TEST_F(LibraryRows, AddedFoldersAreWalkedUpToTheirLibrary) {
    ASSERT_TRUE(open());
    const std::string strings_library = tmp.folder("libs/Strings");
    const std::string inside = tmp.folder("libs/Strings/layers/Solo");
    const std::string brass = tmp.folder("libs/Brass");
    tmp.folder("libs/Brass/audio");
    const std::string elsewhere = tmp.folder("elsewhere/deep");
    const std::string user = plugin->get_global_data().get_user_folder().get_path();
    ASSERT_FALSE(user.empty());
    const struct {
        const char* what;
        strings chosen;
        bool confirmed;
        strings added;
        strings alerts;
    } cases[] = {
        {"cancelled: nothing", {inside}, false, {}, {}},
        {"a library's sub-folder: its root", {inside}, true, {strings_library}, {}},
        {"outside every library: the walk ends at the volume's root", {elsewhere}, true, {}, {no_library_alert}},
        {"the user folder with a library: refused, the library added", {user, brass}, true, {brass}, {user_folder_alert}},
        {"the user folder alone: refused, then no library", {user}, true, {}, {user_folder_alert, no_library_alert}},
        {"inside the user folder: never walked up into it", {tmp.folder("docs/HOLVO/Oberlune/layers")}, true, {},
         {no_library_alert}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const strings before = locations();
        const std::size_t alerts_before = alerts().size();
        choose(c.chosen, c.confirmed);
        click(-818);
        ASSERT_EQ(ui.dialogs_asked().back().title, "add library...");
        for (const std::string& folder : c.added) EXPECT_TRUE(listed(folder)) << folder;
        EXPECT_EQ(locations().size(), before.size() + c.added.size());
        const strings now = alerts();
        EXPECT_EQ(strings(now.begin() + std::ptrdiff_t(alerts_before), now.end()), c.alerts);
    }
    EXPECT_FALSE(listed(user));
}

TEST_F(LibraryRows, RemoveAsksOnlyWithALibraryChosenAndRescanKeepsTheList) {
    ASSERT_TRUE(open());
    const std::string brass = tmp.folder("libs/Brass");
    tmp.folder("libs/Brass/presets");
    choose({brass});
    click(-818);
    ASSERT_TRUE(listed(brass));

    // None chosen: no question, nothing removed.
    click_remove();
    EXPECT_TRUE(alerts().empty());
    EXPECT_TRUE(listed(brass));

    libraries().set_selected(brass, true);
    // The custom knob's name field of the same tag is no remove button.
    if (editor->control_by_tag(-951)) {
        change(-951, 1.0f);
        EXPECT_TRUE(alerts().empty());
    }
    ui.queue_alert_answer(1); // Cancel
    click_remove();
    ASSERT_EQ(alerts(), strings{"remove library: are you sure you want to remove all selected libraries?"});
    EXPECT_TRUE(listed(brass));
    ui.queue_alert_answer(0); // OK
    click_remove();
    EXPECT_FALSE(listed(brass));

    // A rescan drops nothing that is there and reads the configuration anew.
    choose({brass});
    click(-818);
    click(-817);
    EXPECT_TRUE(listed(brass));
    EXPECT_EQ(alerts().size(), 2u);
}

} // namespace library_rows_tests
