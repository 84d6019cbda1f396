#include "gui/uri_list.h"

#include "ui/file_uri.h"

namespace platform::gui {

std::vector<std::string> paths_from_uri_list(std::string_view text) {
    std::vector<std::string> paths;
    if (text.size() > max_uri_list_bytes) return paths;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Some senders end the list with a NUL.
        while (!line.empty() && line.back() == '\0') line.remove_suffix(1);
        if (line.empty() || line[0] == '#') continue;
        std::string path;
        if (ui::path_from_file_uri(line, path)) paths.push_back(std::move(path));
    }
    return paths;
}

std::string uri_list_from_paths(const std::vector<std::string>& paths) {
    std::string list;
    for (const std::string& path : paths) list += ui::file_uri_from_path(path) + "\r\n";
    return list;
}

} // namespace platform::gui
