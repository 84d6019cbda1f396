#pragma once
// What the browser page's and the mapping browser's tests share: the standard editor opened
// over a project made in the test, whose events are written down before its own handler
// takes them, and changes made as a user's (the value set, then reported).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "audio/files/wave_writer.h"
#include "base/files/file_access.h"
#include "editor/browser/browser_test_kind.h"
#include "plugin/global_data.h"

#include "controls/text_edit.h"
#include "editor/browser/global_obl_browser_info.h"
#include "update_fixture.h"

namespace browser_rows_test {

using namespace update_test;

class browser_rows_editor : public recording_rows_editor {
public:
    quendel::global_obl_browser_info& browser() { return *editor->global_browser_info; }
    void press(int32_t tag) { change(tag, 1.0f); }
    std::size_t alert_count() { return ui.alerts_asked().size(); }

    // A mono WAV of 200 frames.
    static std::string short_wav() {
        using namespace testing_support;
        return riff(chunk("fmt ", fmt_payload(1, 1, 44100, 16)) + chunk("data", std::string(400, '\0')));
    }
    // A file in the user's audio folder.
    std::string audio(const std::string& relative) {
        return plugin->get_global_data()
                   .get_file_access()
                   .get_file_reference_for_url("com.files.home")
                   .get_path() +
               "/audio files/" + relative;
    }
    void write_audio(const std::string& relative, const std::string& bytes) {
        const std::filesystem::path path(audio(relative));
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // The user's audio folder opened in the browser, the rows of the names given selected.
    static void settle(quendel::audio_browser_info& info) {
        ASSERT_TRUE(browser_test::wait_idle(info));
        info.rebuild_visible_list();
    }
    void select_audio(quendel::audio_browser_info& info, const std::vector<std::string>& names) {
        std::filesystem::create_directories(audio(""));
        info.mount_table = "/nothing /nothing tmpfs rw 0 0\n";
        info.reset_home_tree();
        settle(info);
        info.toggle_folder(0);
        settle(info);
        const std::vector<std::string> rows = browser_test::row_names(info);
        for (const std::string& name : names) {
            const auto at = std::find(rows.begin(), rows.end(), "  " + name);
            ASSERT_NE(at, rows.end()) << name;
            info.set_row_selected(int32_t(at - rows.begin()));
        }
    }
};

} // namespace browser_rows_test
