#include "editor/core/editor_alerts.h"

#include "base/err/exception.h"
#include "base/platform/dialogs.h"

namespace VST::quendel {

namespace {

// True the first time the text joins the set; a full set takes nothing more.
bool first_time(std::set<std::string>& seen, const std::string& text) {
    if (seen.count(text) != 0 || seen.size() >= editor_alerts::max_texts) return false;
    seen.insert(text);
    return true;
}

} // namespace

void editor_alerts::post(const std::string& text, const std::string& title) {
    err::log("editor: " + text, err::log_level_error, err::log_file_and_console);
    if (first_time(posted_, title + '\n' + text)) pending_.push_back({text, title});
}

void editor_alerts::show_later(const std::string& text, const std::string& title) {
    err::log("editor: " + text, err::log_level_warning, err::log_file_and_console);
    pending_.push_back({text, title});
}

void editor_alerts::log_once(const std::string& text) {
    if (first_time(logged_, text)) err::log("editor: " + text, err::log_level_error, err::log_file_and_console);
}

void editor_alerts::show_pending() {
    // An alert's own events may reach the editor; what they post waits for the next call.
    std::vector<pending_alert> shown;
    shown.swap(pending_);
    for (const pending_alert& a : shown) platform::message_box(a.text, a.title.empty() ? platform::alert_title : a.title);
}

void editor_alerts::reset() {
    pending_.clear();
    posted_.clear();
    logged_.clear();
}

} // namespace VST::quendel
