#include "editor/browser/browser_tree.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>


namespace files {

tools::date_time read_modification_date(const filepath& file) {
    struct stat info;
    const std::string path = file.get_path();
    if (path.empty() || ::lstat(path.c_str(), &info) != 0)
        throw error::file_path(std::string("browser: cannot read the modification date: ") + std::strerror(errno), path,
                               file.get_name(), errno);
    return browser_file_date(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
}

basic_browser_item::basic_browser_item(std::string item_path, std::string item_name, filepath item_file,
                                       uint32_t item_flags)
    : path(std::move(item_path)), name(std::move(item_name)), file(std::move(item_file)), flags(item_flags) {
    if (file.is_valid()) modified = read_modification_date(file);
}

basic_browser_item::basic_browser_item(std::string item_path, std::string item_name, const browser_entry& entry,
                                       uint32_t item_flags)
    : path(std::move(item_path)), name(std::move(item_name)), file(entry.target), flags(item_flags),
      modified(entry.modified) {}

basic_browser_item::~basic_browser_item() = default;

std::shared_ptr<basic_browser_item> basic_browser_item::refresh(const browser_entry&) const { return nullptr; }

std::string basic_browser_item::disk_name() const {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos || path == "/" ? name : path.substr(slash + 1);
}

std::string browser_child_path(const std::string& folder_path, const std::string& name) {
    return folder_path.size() == 1 ? folder_path + name : folder_path + "/" + name;
}

std::string browser_headline_path(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 == path.size()) return "/";
    return "/ " + path.substr(slash + 1);
}

int64_t browser_walk_bound::steady_now() noexcept {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

browser_walk_bound::browser_walk_bound(clock_function clock)
    : clock_(clock ? clock : &steady_now),
      deadline_ns_(clock_() + std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::duration<double>(max_seconds))
                                  .count()) {}

bool browser_walk_bound::take_entry() noexcept {
    if (stopped_) return false;
    if (++entries_ > max_entries || clock_() >= deadline_ns_) stopped_ = true;
    return !stopped_;
}

void collect_browser_folder(const filepath& folder, int32_t alias_budget, std::vector<filepath>& files,
                            browser_walk_bound& bound) {
    if (is_system_folder(folder)) return;
    const directory_iterator end;
    for (directory_iterator it(folder); it != end; ++it) {
        if (!bound.take_entry()) {
            log_browser_skip("the rest of a folder", folder.get_path(), "the collection reached its bound");
            return;
        }
        const filepath& entry = it.current;
        const std::string& name = entry.get_name();
        if (!name.empty() && name[0] == '.') continue;
        try {
            const bool alias = entry.is_alias();
            const filepath target = alias ? resolve_file_path(entry) : entry;
            const browser_entry_kind kind = classify_browser_entry(target);
            if (kind == browser_entry_kind::folder) {
                if (alias && alias_budget == 0) continue;
                collect_browser_folder(target, alias ? alias_budget - 1 : alias_budget, files, bound);
            } else if (kind == browser_entry_kind::file) {
                files.push_back(target);
            }
            // Anything else (a FIFO, a device) is never handed to a reader.
        } catch (...) {
            log_browser_skip("an entry", entry.get_path(), current_error_text());
        }
    }
}

} // namespace files
