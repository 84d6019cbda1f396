#include "base/files/folder_operations.h"
#include "base/files/path_checks.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "base/files/directory_iterator.h"
#include "base/files/file_error.h"
#include "base/files/file_name.h"
#include "base/files/hdd_file.h"
#include "base/platform/console.h"
#include "base/strings/conversions.h"

namespace files {

namespace {

constexpr const char* cannot_create_message =
    "cannot create the file! it may be opened by another application?";
constexpr const char* leaving_name_message =
    "create_file() the path elements \".\" and \"..\" are not allowed!";
constexpr int unique_name_attempts = 100;

// The POSIX text of name inside folder.
std::string child_text(const filepath& folder, const std::string& name) {
    std::string text = folder.get_path();
    if (text.empty() || text.back() != '/') text += '/';
    return text + name;
}

void check_new_file_name(const filepath& folder, const std::string& name) {
    if (!folder.is_valid()) throw error::file_path(cannot_create_message, name, std::string(), 0);
    if (!stays_inside_folder(name)) throw error::file_path(leaving_name_message, folder.get_path(), name, 0);
}

// Twenty letters from "A" to "Y": each from two random decimal digits, 0 to 99, modulo 25,
// so every letter is equally likely.
std::string unique_letters() {
    const std::string digits = strings::random_digits() + strings::random_digits() + strings::random_digits();
    std::string letters(20, 'A');
    for (std::size_t i = 0; i < letters.size(); ++i)
        letters[i] = char('A' + ((digits[2 * i] - '0') * 10 + (digits[2 * i + 1] - '0')) % 25);
    return letters;
}

// Removes the item name inside the folder open at folder_fd. Links and files are unlinked
// themselves; a folder is opened without following links, emptied the same way and removed.
void remove_at(int folder_fd, const std::string& name) {
    if (::unlinkat(folder_fd, name.c_str(), 0) == 0 || (errno != EISDIR && errno != EPERM)) return;
    const int fd = ::openat(folder_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    DIR* folder = ::fdopendir(fd);
    if (!folder) {
        ::close(fd);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* item = ::readdir(folder)) {
        const std::string item_name = item->d_name;
        if (item_name != "." && item_name != "..") names.push_back(item_name);
    }
    for (const std::string& item_name : names)
        remove_at(::dirfd(folder), item_name);
    ::closedir(folder);
    ::unlinkat(folder_fd, name.c_str(), AT_REMOVEDIR);
}

} // namespace

bool make_folders(const std::string& absolute_path, mode_t mode) {
    std::string prefix;
    for (strings::tokenizer t(absolute_path, "/"); !t.at_end(); t.next()) {
        prefix += '/';
        prefix += t.token();
        if (::mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST) return false;
    }
    struct stat info;
    if (::stat(absolute_path.c_str(), &info) != 0) return false;
    if (S_ISDIR(info.st_mode)) return true;
    errno = ENOTDIR;
    return false;
}

filepath create_file(const filepath& folder, const std::string& name) {
    check_new_file_name(folder, name);
    const std::string text = child_text(folder, name);
    // Read and write for everyone the umask allows: data files are never executable.
    const int fd = open_retrying(text, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
    if (fd < 0) throw error::file_path(cannot_create_message, text, std::string(), 0);
    ::close(fd);
    return filepath(text);
}

filepath create_new_file(const filepath& folder, const std::string& name) {
    check_new_file_name(folder, name);
    const std::string text = child_text(folder, name);
    const int fd = open_retrying(text, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC);
    if (fd < 0) {
        if (errno == EEXIST) return filepath();
        throw error::file_path(cannot_create_message, text, std::string(), errno);
    }
    ::close(fd);
    return filepath(text);
}

filepath create_unique_file(const filepath& folder, const std::string& extension) {
    std::string name;
    for (int attempt = 0; attempt < unique_name_attempts; ++attempt) {
        file_name unique(unique_letters());
        unique.ensure_extension(extension);
        name = unique.get_file_name();
        filepath made = create_new_file(folder, name);
        if (made.is_valid()) return made;
    }
    throw error::file_path(cannot_create_message, child_text(folder, name), std::string(), 0);
}

filepath get_or_create_file(const filepath& folder, const std::string& name) {
    // Creating exclusively first: no other process can slip a file in between test and make.
    filepath made = create_new_file(folder, name);
    if (made.is_valid()) return made;
    filepath existing(folder, name);
    if (existing.is_folder())
        throw error::folder_not_found("expected a file but the found path refers to a folder!",
                                      folder.get_path(), name);
    return existing;
}

filepath create_folder(const filepath& folder, const std::string& name) {
    if (!folder.is_valid() || !stays_inside_folder(name)) return filepath();
    const std::string text = child_text(folder, name);
    try {
        return make_folders(text, 0777) ? filepath(text) : filepath();
    } catch (...) {
        return filepath();
    }
}

filepath get_or_create_folder(const filepath& folder, const std::string& name) {
    if (!folder.has_item(name)) return create_folder(folder, name);
    filepath existing(folder, name);
    if (existing.is_alias()) existing = resolve_file_path(existing);
    if (!existing.is_folder())
        throw error::folder_not_found("expected a folder but the found path refers to a file!",
                                      folder.get_path(), name);
    return existing;
}

filepath get_or_create_folder_path(const filepath& root, const std::string& relative_path) {
    return get_or_create_folder_path(root, strings::tokenizer(relative_path, "/\\"));
}

filepath get_or_create_folder_path(const filepath& root, strings::tokenizer tokens) {
    try {
        filepath current = root;
        for (; !tokens.at_end(); tokens.next())
            current = get_or_create_folder(current, tokens.token());
        return current;
    } catch (const err::exception& e) {
        platform::console_log(e.what());
    } catch (...) {
    }
    return filepath();
}

void remove_file(const filepath& path) {
    const std::string text = path.get_path();
    if (text.empty() || text == "/") return;
    const std::size_t slash = text.rfind('/');
    const std::string parent = slash == 0 ? std::string("/") : text.substr(0, slash);
    const int parent_fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent_fd < 0) return;
    remove_at(parent_fd, text.substr(slash + 1));
    ::close(parent_fd);
}

void remove_folder(const filepath& path) {
    if (!path.is_valid()) return;
    if (::rmdir(path.get_path().c_str()) != 0)
        throw error::file_not_found("rmdir failed! the folder already doesn't exist any more!", std::string(),
                                    std::string());
}

void delete_old_files(const filepath& folder, const tools::date_time& limit) {
    std::vector<filepath> items;
    for (directory_iterator it(folder), end; it != end; ++it) {
        if (it.current.is_folder()) {
            try {
                delete_old_files(it.current, limit);
            } catch (...) {
            }
        }
        items.push_back(it.current);
    }
    for (const filepath& item : items) {
        try {
            if (item.last_modified().compare(limit, tools::precision_millisecond) >= 0) continue;
            if (item.is_folder())
                remove_folder(item);
            else
                remove_file(item);
        } catch (...) {
        }
    }
}

bool relative_path_exists(const filepath& folder, strings::tokenizer tokens) {
    if (!folder.is_valid()) return false;
    try {
        filepath current = folder;
        for (; !tokens.at_end(); tokens.next()) {
            if (current.is_alias()) current = resolve_file_path(current);
            if (!current.has_item(tokens.token())) return false;
            current = filepath(current, tokens.token());
        }
        if (current.is_alias()) resolve_file_path(current);
        return true;
    } catch (...) {
        return false;
    }
}

bool path_exists(const std::string& posix_path) {
    try {
        const filepath path(posix_path);
        if (path.is_alias()) resolve_file_path(path);
        return true;
    } catch (...) {
        return false;
    }
}

namespace {

filepath folder_of(const filepath& path) {
    if (!path.is_valid()) return {};
    const filepath target = path.is_alias() ? resolve_file_path(path) : path;
    return target.is_folder() ? target : filepath();
}

} // namespace

filepath find_folder_ignoring_case(const filepath& root, const std::string& relative, std::string& spelled) {
    filepath at = folder_of(root);
    spelled.clear();
    std::size_t start = 0;
    while (at.is_valid() && start < relative.size()) {
        const std::size_t slash = std::min(relative.find('/', start), relative.size());
        const std::string wanted = relative.substr(start, slash - start);
        start = slash + 1;
        std::string name;
        if (at.has_item(wanted)) {
            name = wanted;
        } else {
            for (directory_iterator it(at), end; it != end; ++it)
                if (strings::equal_no_case(it.current.get_name(), wanted)) {
                    name = it.current.get_name();
                    break;
                }
        }
        if (name.empty()) return {};
        at = folder_of(filepath(at, name));
        if (!spelled.empty()) spelled += '/';
        spelled += name;
    }
    return at;
}

} // namespace files
