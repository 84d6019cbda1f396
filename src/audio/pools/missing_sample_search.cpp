// The missing-sample search of the audio pools: get_audio and search.
#include <exception>
#include <string>
#include <vector>

#include "audio/files/audio_file_error.h"
#include "audio/pools/audio_load_context.h"
#include "audio/pools/audio_pools.h"
#include "audio/pools/sample_dialogs.h"
#include "base/err/exception.h"
#include "base/files/file_error.h"
#include "base/platform/dialogs.h"

namespace quendel::filez {

namespace {

constexpr int info_level = err::log_level_debug;
constexpr int warning_level = err::log_level_error;
using err::log_file_and_console;
// Passes through the search of one sample before it gives up: a back-end that keeps
// answering "Retry" or closing the window must not keep a load going for ever.
constexpr int most_passes = 100;

void append_once(std::vector<sample_url>& list, const sample_url& url) {
    for (const sample_url& listed : list)
        if (listed == url) return;
    list.push_back(url);
}

// Receives the items of one package of that name.
class sample_url_search_callback : public files::package::search_callback {
public:
    explicit sample_url_search_callback(std::vector<sample_url>& found) : found_(found) {}
    void set_kind(int32_t kind) noexcept { kind_ = kind; }
    void found(const std::string& folder_path, const std::string& file_name) override {
        append_once(found_, sample_url(kind_, folder_path, file_name));
    }

private:
    std::vector<sample_url>& found_;
    int32_t kind_ = sample_url::kind_package;
};

// Receives the URLs of files found by file access.
class sample_url_file_access_search_callback : public files::search_callback {
public:
    explicit sample_url_file_access_search_callback(std::vector<sample_url>& found) : found_(found) {}
    void found(const std::string& url) override { append_once(found_, sample_url(url)); }

private:
    std::vector<sample_url>& found_;
};

// The file name with its extension (from the last ".") replaced by ".ogg", or ".ogg" appended.
std::string ogg_name(const std::string& file_name) {
    const std::size_t dot = file_name.rfind('.');
    return (dot == std::string::npos ? file_name : file_name.substr(0, dot)) + ".ogg";
}

// How a missing sample is named to a person: its path where the URL names one.
std::string sample_name(const sample_url& url) {
    if (url.get_kind() != sample_url::kind_root && url.get_kind() != sample_url::kind_absolute) return url.to_string();
    return "/" + url.get_folder() + (url.get_folder().empty() ? "" : "/") + url.get_file_name();
}

// One get_audio call: the steps run in a loop until the sample is found or given up.
class missing_sample_search {
public:
    missing_sample_search(audio_pools& pools, audio_load_context& context, sample_url& url, bool whole_sample)
        : pools_(pools), context_(context), url_(url), given_(url), whole_sample_(whole_sample) {}

    counted_source run();

private:
    enum class outcome { found, none, again, again_after_rescan };

    outcome pass();
    outcome ask_user(const std::string& reason);
    outcome find_with_dialog();
    outcome automatic_search();
    outcome act_on(const std::vector<sample_url>& found);
    // Looks the URL up; a failure is noted (format error) or shown (other audio file errors).
    bool look_up(const sample_url& candidate);
    // Looks a found or chosen URL up; a failure is shown with the verb ("found", "selected").
    bool look_up_found(const sample_url& candidate, const char* verb);
    outcome accept(const sample_url& candidate);
    void message(const std::string& text) const;
    void note_missing();

    audio_pools& pools_;
    audio_load_context& context_;
    sample_url& url_;
    const sample_url given_;
    const bool whole_sample_;
    bool first_pass_ = true;
    bool ogg_tried_ = false;
    bool format_error_ = false;
    counted_source result_;
};

counted_source missing_sample_search::run() {
    // No sample at all: nothing to look for, on disk or by asking. A cancelled load wants
    // none: it ends, and what it read goes nowhere.
    if (url_.empty() || context_.cancelled()) return counted_source();
    try {
        for (int passes = 0; passes < most_passes; ++passes) {
            switch (pass()) {
            case outcome::found:
                // The Ogg form is found by the plain lookup: the caller's URL has changed too.
                if (!(url_ == given_)) context_.url_changed = true;
                return std::move(result_);
            case outcome::none:
                url_ = given_;
                note_missing();
                return counted_source();
            case outcome::again:
                format_error_ = false;
                break;
            case outcome::again_after_rescan:
                break;
            }
        }
        err::log("audio_pools::get_audio() gave up looking for \"" + given_.to_string() + "\"!",
                 warning_level, log_file_and_console);
    } catch (const err::exception& e) {
        if (context_.show_dialogs) message(e.what());
    } catch (const std::exception& e) {
        if (context_.show_dialogs) message(e.what());
    } catch (...) {
    }
    url_ = given_;
    note_missing();
    return counted_source();
}

// A sample left out of a load plays as silence: said in the log, and kept for the loader.
void missing_sample_search::note_missing() {
    const std::string name = sample_name(given_);
    for (const std::string& listed : context_.missing)
        if (listed == name) return;
    context_.missing.push_back(name);
    err::log("sample not found: " + name, warning_level, log_file_and_console);
}

missing_sample_search::outcome missing_sample_search::pass() {
    if (look_up(url_)) return outcome::found;
    if (!context_.pools_rescanned) {
        pools_.reinit();
        context_.pools_rescanned = true;
        return outcome::again_after_rescan;
    }
    // Moved from the audio files folder into a package under the same folder path.
    if (url_.get_kind() == sample_url::kind_audio) {
        const sample_url packaged(sample_url::kind_package, url_.get_folder(), url_.get_file_name());
        if (look_up(packaged)) return accept(packaged);
    }
    // A folder the user relocated earlier in this load: its other samples went with it.
    for (std::size_t i = 0; i < context_.remembered_moves.size(); ++i) {
        const sample_url& old_url = context_.remembered_moves[i].first;
        if (old_url.get_kind() != url_.get_kind() || old_url.get_folder() != url_.get_folder()) continue;
        const sample_url& new_url = context_.remembered_moves[i].second;
        const sample_url moved(new_url.get_kind(), new_url.get_folder(), url_.get_file_name());
        if (look_up(moved)) return accept(moved);
    }
    if (context_.ignore_all) return outcome::none;
    const std::string reason =
        format_error_ ? "The file format cannot be recognized or the file might be corrupt!" : std::string();
    if (first_pass_) return automatic_search();
    if (!context_.show_dialogs) return outcome::none;
    return ask_user(reason);
}

missing_sample_search::outcome missing_sample_search::ask_user(const std::string& reason) {
    switch (platform::run_sample_not_found_dialog(url_.get_file_name(), url_.get_folder(), url_.get_kind(),
                                                  context_.parent_window, reason)) {
    case platform::sample_not_found_abort:
        context_.aborted = true;
        return outcome::none;
    case platform::sample_not_found_ignore:
        return outcome::none;
    case platform::sample_not_found_retry:
        pools_.reinit();
        return outcome::again;
    case platform::sample_not_found_find:
        return find_with_dialog();
    case platform::sample_not_found_auto_find:
        return automatic_search();
    case platform::sample_not_found_ignore_all:
        context_.ignore_all = true;
        return outcome::none;
    default:
        return outcome::again;
    }
}

missing_sample_search::outcome missing_sample_search::find_with_dialog() {
    const files::filepath chosen = context_.choose_open_file(url_.get_file_name());
    if (!chosen.is_valid() || !chosen.exists()) return outcome::again;
    const sample_url picked(chosen, pools_.get_file_access());
    if (!picked.empty() && look_up(picked)) return accept(picked);
    message("Cannot load file(s)!");
    return outcome::again;
}

missing_sample_search::outcome missing_sample_search::automatic_search() {
    std::vector<sample_url> found;
    if (context_.try_ogg && !ogg_tried_) {
        url_ = sample_url(url_.get_kind(), url_.get_folder(), ogg_name(url_.get_file_name()));
        ogg_tried_ = true;
        return outcome::again;
    }
    pools_.search(url_.get_file_name(), found);
    if (context_.try_ogg) {
        url_ = sample_url(url_.get_kind(), url_.get_folder(), given_.get_file_name());
        pools_.search(url_.get_file_name(), found);
    }
    return act_on(found);
}

missing_sample_search::outcome missing_sample_search::act_on(const std::vector<sample_url>& found) {
    if (found.empty()) {
        if (!first_pass_ && context_.show_dialogs)
            message("The file \"" + url_.get_file_name() + "\" is currently not available!");
        first_pass_ = false;
        return outcome::again;
    }
    if (found.size() == 1) {
        // A file that was there but unreadable is not replaced without asking.
        if (first_pass_ && format_error_) {
            first_pass_ = false;
            return outcome::again;
        }
        if (look_up_found(found.front(), "found")) return accept(found.front());
        first_pass_ = false;
        return outcome::again;
    }
    if (!context_.show_dialogs) {
        first_pass_ = false;
        return outcome::again;
    }
    sample_url chosen;
    const platform::sample_not_found_mode answer = platform::run_search_result_dialog(
        url_.get_file_name(), url_.get_folder(), url_.get_kind(), found, chosen, context_.parent_window);
    switch (answer.type) {
    case platform::sample_not_found_mode::back:
        first_pass_ = false;
        return outcome::again;
    case platform::sample_not_found_mode::ignore:
        return outcome::none;
    case platform::sample_not_found_mode::abort:
        context_.aborted = true;
        return outcome::none;
    case platform::sample_not_found_mode::select:
        if (look_up_found(chosen, "selected")) return accept(chosen);
        return outcome::again;
    default:
        return outcome::again;
    }
}

bool missing_sample_search::look_up(const sample_url& candidate) {
    try {
        result_ = pools_.get_source(candidate, whole_sample_);
        return true;
    } catch (const audiofiles::error::format_unknown_or_file_corrupt_error&) {
        format_error_ = true;
    } catch (const audiofiles::error::audio_file_error& e) {
        if (context_.show_dialogs) platform::message_box(e.what(), "Alert!");
    } catch (...) {
    }
    return false;
}

bool missing_sample_search::look_up_found(const sample_url& candidate, const char* verb) {
    if (candidate.empty()) throw err::runtime_error("auto find dialog returned an invalid path!");
    const std::string tail = "the file \"" + url_.to_string() + "\" was " + verb + " but can't be opened!";
    try {
        result_ = pools_.get_source(candidate, whole_sample_);
        return true;
    } catch (const err::exception& e) {
        if (context_.show_dialogs) message(std::string(e.what()) + "\n" + tail);
    } catch (...) {
        if (context_.show_dialogs) message(tail);
    }
    return false;
}

missing_sample_search::outcome missing_sample_search::accept(const sample_url& candidate) {
    const std::pair<sample_url, sample_url> move(url_, candidate);
    bool known = false;
    for (const auto& remembered : context_.remembered_moves)
        known = known || remembered == move;
    if (!known) context_.remembered_moves.push_back(move);
    url_ = candidate;
    context_.url_changed = true;
    err::log("audio_pools::get_audio() found \"" + given_.to_string() + "\" at \"" + url_.to_string() + "\"",
             info_level, log_file_and_console);
    return outcome::found;
}

void missing_sample_search::message(const std::string& text) const {
    platform::message_box(text, platform::alert_title, context_.parent_window);
}

} // namespace

counted_source audio_pools::get_audio(audio_load_context& context, sample_url& url,
                                      bool whole_sample) noexcept {
    return missing_sample_search(*this, context, url, whole_sample).run();
}

counted_source audio_pools::get_audio(const sample_url& url, bool whole_sample, std::string& reason) noexcept {
    // Copying a text may fail for want of memory, which is no reason to end the process.
    const auto tell = [&reason](const char* text) noexcept {
        try {
            reason = text;
        } catch (...) {
        }
    };
    reason.clear();
    if (url.empty()) {
        tell("no sample file");
        return counted_source();
    }
    try {
        return get_source(url, whole_sample);
    } catch (const err::exception& e) {
        tell(e.what());
    } catch (const std::exception& e) {
        tell(e.what());
    } catch (...) {
        tell("unknown error");
    }
    return counted_source();
}

void audio_pools::search(const std::string& file_name, std::vector<sample_url>& found) {
    reinit();
    sample_url_search_callback packages(found);
    for (audiofiles::cache::audio_pool* pool : pools_snapshot()) {
        packages.set_kind(pool->get_kind());
        try {
            pool->get_package().enumerate(file_name, packages);
        } catch (const err::exception& e) {
            // A package whose directory turns out damaged has nothing to offer.
            err::log(e.what(), warning_level, log_file_and_console);
        }
    }
    sample_url_file_access_search_callback files_found(found);
    access_.search_file("com.files.audio", file_name, files_found);
    if (!libraries_) return;
    for (const files::library_entry& library : libraries_->get_valid_libraries()) {
        try {
            std::string root = library.url_root;
            if (root.empty() || root.back() != '/') root += '/';
            access_.search_file(root + "audio", file_name, files_found);
            if (access_.url_exists(root + "audio files"))
                access_.search_file(root + "audio files", file_name, files_found);
        } catch (const files::error::file_path&) {
        } catch (const err::exception& e) {
            err::log(e.what(), info_level, log_file_and_console);
        } catch (...) {
            platform::message_box("Unknown error audio_pools::search()!", platform::alert_title);
        }
    }
}

} // namespace quendel::filez
