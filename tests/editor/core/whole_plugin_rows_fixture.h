#pragma once
// What the tests of the help, settings, batch and library rows share: the standard editor
// opened, controls changed and clicked as a user does, what the desktop was asked to open,
// the alerts shown and the log lines written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/err/exception.h"
#include "base/platform/launch.h"
#include "controls/text_edit.h"
#include "update_fixture.h"

namespace whole_plugin_rows {

using namespace update_test;

// What the opener was handed, in order.
inline std::vector<std::string>& opened() {
    static std::vector<std::string> targets;
    return targets;
}
inline int record_open(const std::vector<std::string>& argv) {
    opened().push_back(argv.size() > 1 ? argv[1] : std::string());
    return 0;
}

// The log lines that reach err::log while it lives.
class rows_log_capture {
public:
    rows_log_capture() : previous_(err::get_log_hook()) {
        lines().clear();
        err::set_log_hook(&hook);
    }
    ~rows_log_capture() { err::set_log_hook(previous_); }
    rows_log_capture(const rows_log_capture&) = delete;
    rows_log_capture& operator=(const rows_log_capture&) = delete;
    static std::vector<std::string>& lines() {
        static std::vector<std::string> seen;
        return seen;
    }
    // Lines holding the text.
    static int count(const std::string& text) {
        int n = 0;
        for (const std::string& l : lines()) n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

private:
    static void hook(const std::string& message, int, int) { lines().push_back(message); }
    err::log_hook previous_;
};

class rows_editor : public update_editor {
public:
    rows_editor() : previous_launcher_(platform::set_launcher(&record_open)) { opened().clear(); }
    ~rows_editor() { platform::set_launcher(previous_launcher_); }
    rows_editor(const rows_editor&) = delete;
    rows_editor& operator=(const rows_editor&) = delete;

    // A click: the press, then the release.
    void click(int32_t tag) {
        change(tag, 1.0f);
        change(tag, 0.0f);
    }
    void change_text(int32_t tag, const std::string& new_text) {
        auto* field = control<VST::Controls::text_edit>(tag);
        ASSERT_NE(field, nullptr) << tag;
        field->set_text(new_text);
        editor->valueChanged(nullptr, field);
    }
    // The alerts shown so far as "title: text".
    std::vector<std::string> alerts() {
        std::vector<std::string> shown_alerts;
        for (const platform::ui::alert& a : ui.alerts_asked()) shown_alerts.push_back(a.title + ": " + a.message);
        return shown_alerts;
    }

private:
    platform::launcher previous_launcher_;
};

} // namespace whole_plugin_rows
