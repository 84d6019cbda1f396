#include "gui/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::gui {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool name_before(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char x = lower(a[i]), y = lower(b[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

} // namespace

folder_listing list_folder(const std::string& path) {
    folder_listing listing;
    // O_NONBLOCK and O_DIRECTORY: a name that is no folder (a FIFO above all) is refused
    // without waiting.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        listing.error = std::strerror(errno);
        return listing;
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        listing.error = std::strerror(errno);
        ::close(fd);
        return listing;
    }
    listing.readable = true;
    while (dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.') continue; // hidden, "." and ".."
        unsigned char type = entry->d_type;
        if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(fd, name, &st, 0) != 0) continue; // a dangling link
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type != DT_DIR && type != DT_REG) continue;
        if (listing.entries.size() == max_listed_entries) {
            listing.truncated = true;
            break;
        }
        listing.entries.push_back({name, type == DT_DIR});
    }
    ::closedir(dir);
    std::sort(listing.entries.begin(), listing.entries.end(), [](const folder_entry& a, const folder_entry& b) {
        if (a.folder != b.folder) return a.folder;
        return name_before(a.name, b.name);
    });
    return listing;
}

std::string join_path(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder == "/") return "/" + name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string parent_of(const std::string& path) {
    const std::string normal = normal_path(path);
    const std::size_t slash = normal.rfind('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return normal.substr(0, slash);
}

std::string normal_path(const std::string& path) {
    std::vector<std::string> steps;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string step = path.substr(start, end - start);
        if (step == "..") {
            if (!steps.empty()) steps.pop_back();
        } else if (!step.empty() && step != ".") {
            steps.push_back(step);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& step : steps) out += "/" + step;
    return out.empty() ? "/" : out;
}

} // namespace platform::gui
