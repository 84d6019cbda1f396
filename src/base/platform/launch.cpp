#include "base/platform/launch.h"

#include <atomic>

#include "base/err/exception.h"
#include "sys/spawn.h"

namespace platform {

namespace {

std::atomic<launcher> g_launcher{&sys::spawn_detached};

void launch(const std::string& target) {
    if (target.empty()) return;
    if (target[0] == '-' || target.find('\0') != std::string::npos) {
        err::log("open_url() refused to open \"" + std::string(target.c_str()) + "\": not a URL or path",
                 err::log_level_error, err::log_file_and_console);
        return;
    }
    const int result = g_launcher.load(std::memory_order_acquire)({"xdg-open", target});
    if (result != 0) err::log(err::with_error_id("open_url() cannot start xdg-open for \"" + target + "\"", result),
                                 err::log_level_error, err::log_file_and_console);
}

} // namespace

launcher set_launcher(launcher replacement) noexcept {
    return g_launcher.exchange(replacement ? replacement : &sys::spawn_detached, std::memory_order_acq_rel);
}

void open_url(const std::string& url) { launch(url); }

void open_web_link(const std::string& address) {
    if (!address.empty()) open_url("http://" + address);
}

void open_file(const files::filepath& path) {
    if (path.is_valid()) launch(path.get_path());
}

void show_in_finder(const files::filepath& path) {
    if (!path.is_valid()) return;
    if (path.is_folder()) {
        launch(path.get_path());
        return;
    }
    try {
        const files::filepath folder = path.parent();
        if (folder.is_valid()) launch(folder.get_path());
    } catch (const err::exception&) {
        // The folder went away: nothing to show.
    }
}

} // namespace platform
