#pragma once
// One load operation's state of the missing-sample search, passed to every get_audio of that
// load: one rescan, the folder moves found once and "ignore all" then serve every later
// sample of the same load.
#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "audio/url/sample_url.h"
#include "base/files/filepath.h"

namespace quendel::filez {

class audio_pools;

// What a load needs of the process-wide state; the plug-in shell implements it.
class audio_load_host {
public:
    virtual ~audio_load_host() = default;
    // Told once when a load context is made.
    virtual void load_begin(bool show_dialogs, const void* parent_window) = 0;
    // The settings' open-file dialog for the file name: a valid path only when one was chosen.
    virtual files::filepath choose_open_file(const std::string& file_name, const void* parent_window) = 0;
};

class audio_load_context {
public:
    // What a loader that stops for cancel says.
    static constexpr const char* cancelled_error = "the load was cancelled";

    // host may be null: the platform's open-file dialog is used then.
    audio_load_context(audio_pools& pools, bool show_dialogs, const void* parent_window = nullptr,
                       audio_load_host* host = nullptr);

    audio_pools& get_pools() const noexcept { return *pools_; }
    // The open-file dialog for a missing file of that name.
    files::filepath choose_open_file(const std::string& file_name) const;

    // (old URL, new URL), in the order they were found; no pair twice.
    std::vector<std::pair<sample_url, sample_url>> remembered_moves;
    // The user chose to abort: the loader stops asking for samples.
    bool aborted = false;
    // Raised by whoever waits for the load to end (the plug-in closing): every sample asked
    // for from then on is left out at once, unsearched and unnoted, and the loaders that
    // check cancelled() stop. Null: the load runs to its end.
    const std::atomic<bool>* cancel = nullptr;
    bool cancelled() const noexcept { return cancel != nullptr && cancel->load(std::memory_order_acquire); }
    // False for silent loads: no dialog and no message box.
    bool show_dialogs;
    // Some URL of the caller was rewritten: its data is to be marked modified.
    bool url_changed = false;
    bool ignore_all = false;
    bool pools_rescanned = false;
    const void* parent_window;
    // Look for the ".ogg" form of a missing file before searching.
    bool try_ogg = false;
    // The samples of this load that were not found, each once: a path where the URL names
    // one, else the URL's text.
    std::vector<std::string> missing;

private:
    audio_load_host* host_;
    audio_pools* pools_;
};

} // namespace quendel::filez
