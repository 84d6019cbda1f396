#pragma once
// What goes wrong inside the editor's passes, told without a modal alert in the middle of one.
// An alert waits until the editor shows it, after its pass and outside its regions (a loader
// that takes the editor's region must never wait on a person), and each text is shown once per
// opening, later ones logged. Errors that the person is not shown are logged once per opening
// for the same text. GUI thread only.
#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace VST::quendel {

class editor_alerts {
public:
    // Distinct texts remembered per opening; past this many, texts are only logged.
    static constexpr std::size_t max_texts = 64;

    // Logs the text and, the first time in this opening, queues it for show_pending, to be
    // shown under the title (the editor's own, "Holvo Oberlune", unless one is given).
    void post(const std::string& text, const std::string& title = {});
    // Logs the text and queues it for show_pending every time: an answer the person waits for
    // (the outcome of an import), which may well be the same twice.
    void show_later(const std::string& text, const std::string& title = {});
    // Logs the text the first time in this opening.
    void log_once(const std::string& text);
    // Shows the queued alerts in order. Never inside drawing, an update pass or the editor's
    // regions.
    void show_pending();
    // A new opening: every text counts as new again.
    void reset();

    bool has_pending() const { return !pending_.empty(); }

private:
    struct pending_alert {
        std::string text;
        std::string title;
    };
    std::vector<pending_alert> pending_;
    std::set<std::string> posted_;
    std::set<std::string> logged_;
};

} // namespace VST::quendel
