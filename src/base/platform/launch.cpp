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

// The scheme of a URL text ("" for none): letters, digits, "+", "-" and "." up to the first
// colon, led by a letter. "host:8080/path" names a port, not a scheme.
static std::string launch_scheme_of(const std::string& text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    for (std::size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) return {};
    }
    std::size_t digits = colon + 1;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits > colon + 1 && (digits == text.size() || text[digits] == '/')) return {};
    std::string scheme = text.substr(0, colon);
    for (char& c : scheme)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return scheme;
}

void open_web_link(const std::string& address) {
    const std::size_t first = address.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return;
    const std::string text = address.substr(first, address.find_last_not_of(" \t\r\n") - first + 1);
    const std::string scheme = launch_scheme_of(text);
    if (scheme.empty()) {
        open_url("http://" + text);
    } else if (scheme == "http" || scheme == "https") {
        open_url(text);
    } else {
        // A web link comes from a file: a local file, a script or another handler is no web page.
        err::log("open_web_link() refused to open \"" + std::string(text.c_str()) + "\": not a web address",
                 err::log_level_error, err::log_file_and_console);
    }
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
