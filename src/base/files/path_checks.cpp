#include "base/files/path_checks.h"

namespace files {

namespace {

bool is_separator(char c) noexcept {
    return c == '/' || c == '\\';
}

// The element of text from start, count characters long, is "." or "..".
bool leaves_folder(const std::string& text, std::size_t start, std::size_t count) noexcept {
    return (count == 1 || count == 2) && text.compare(start, count, "..", count) == 0;
}

} // namespace

bool is_plain_name(const std::string& name) noexcept {
    if (name.empty() || leaves_folder(name, 0, name.size())) return false;
    for (char c : name)
        if (c == '\0' || is_separator(c)) return false;
    return true;
}

bool stays_inside_folder(const std::string& relative_path) noexcept {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= relative_path.size(); ++i) {
        if (i < relative_path.size() && relative_path[i] == '\0') return false;
        if (i == relative_path.size() || is_separator(relative_path[i])) {
            if (leaves_folder(relative_path, start, i - start)) return false;
            start = i + 1;
        }
    }
    return true;
}

} // namespace files
