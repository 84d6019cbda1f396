#include "base/files/filepath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "base/files/file_error.h"
#include "base/platform/local_time.h"

namespace files {

namespace {

constexpr const char* refused_element_message =
    "filepath::filepath() the path elements \".\" and \"..\" are not allowed!";
constexpr const char* refused_nul_message = "filepath::filepath() a NUL character is not allowed in a path!";

// A stored or typed element must never lead out of the folder it is placed in.
void check_element(const std::string& element, const std::string& full_path, const std::string& name) {
    // A NUL would cut the text the system sees: "..\0x" would name the parent.
    if (element == "." || element == "..") throw error::file_path(refused_element_message, full_path, name);
    if (element.find('\0') != std::string::npos) throw error::file_path(refused_nul_message, full_path, name);
}

// Shows a NUL as "\0", so the error text is not cut at it.
std::string visible(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\0' ? std::string("\\0") : std::string(1, c);
    return out;
}

void check_no_nul(const std::string& text, const std::string& full_path, const std::string& name) {
    if (text.find('\0') != std::string::npos)
        throw error::file_path(refused_nul_message, visible(full_path), visible(name));
}

std::string working_folder() {
    std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
    return cwd ? std::string(cwd.get()) : std::string();
}

std::string last_component(const std::string& path) {
    if (path == "/") return path;
    return path.substr(path.rfind('/') + 1);
}

} // namespace

filepath::filepath(const std::string& posix_path) {
    check_no_nul(posix_path, std::string(), std::string());
    if (posix_path.empty()) throw error::file_not_found("this file path does not exist!", posix_path, std::string());
    const std::string absolute = posix_path[0] == '/' ? posix_path : working_folder() + "/" + posix_path;
    std::string normal;
    for (strings::tokenizer t(absolute, "/"); !t.at_end(); t.next()) {
        const std::string element = t.token();
        check_element(element, posix_path, std::string());
        normal += "/" + element;
    }
    path_ = normal.empty() ? "/" : normal;
    update_file_info();
}

filepath::filepath(const filepath& parent, const std::string& name) {
    if (!parent.is_valid())
        throw error::folder_not_found("filepath::filepath() the parent filepath doesn't exist!", std::string(),
                                      std::string());
    check_no_nul(name, parent.path_, name);
    filepath result = parent.walk(strings::tokenizer(name, "/"));
    swap(result);
}

filepath::filepath(const filepath& parent, strings::tokenizer tokens) {
    if (!parent.is_valid())
        throw error::folder_not_found("filepath::filepath() the parent filepath doesn't exist!", std::string(),
                                      std::string());
    filepath result = parent.walk(std::move(tokens));
    swap(result);
}

filepath filepath::walk(strings::tokenizer tokens) const {
    filepath current = *this;
    for (; !tokens.at_end(); tokens.next()) {
        if (current.is_alias()) current = resolve_file_path(current);
        current = current.element(tokens.token());
    }
    return current;
}

filepath filepath::element(const std::string& name) const {
    check_element(name, path_, name);
    filepath child;
    child.name_ = name;
    child.path_ = path_ == "/" ? "/" + name : path_ + "/" + name;
    child.update_file_info();
    return child;
}

void filepath::update_file_info() {
    flags_ = 0;
    if (path_.empty()) return;
    struct stat info;
    if (lstat(path_.c_str(), &info) != 0) {
        const int reason = errno;
        throw error::file_path("filepath::update_file_info() cannot read the file's information!\nreason: " +
                                   error::system_reason(reason),
                               path_, name_, 0);
    }
    if (S_ISDIR(info.st_mode)) flags_ |= flag_folder;
    name_ = last_component(path_);
    if (!name_.empty() && name_[0] == '.') flags_ |= flag_hidden;
    flags_ |= flag_valid;
}

bool filepath::is_alias() const {
    if (path_.empty()) return false;
    struct stat info;
    if (lstat(path_.c_str(), &info) != 0)
        throw err::runtime_error(
            error::with_path_and_reason("filepath::is_alias() cannot read the file's information!", path_, errno));
    return S_ISLNK(info.st_mode);
}

tools::date_time filepath::last_modified() const {
    struct stat info;
    if (path_.empty() || lstat(path_.c_str(), &info) != 0)
        throw err::runtime_error(error::with_path_and_reason("filepath::last_modified() cannot read the file's information!",
                                                             path_, path_.empty() ? 0 : errno));
    const double unix_seconds = double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) * 1e-9;
    return platform::date_time_from_absolute_time(unix_seconds - platform::absolute_time_unix_offset);
}

filepath filepath::parent() const {
    if (path_.empty() || path_ == "/") return filepath();
    const std::size_t slash = path_.rfind('/');
    return filepath(slash == 0 ? std::string("/") : path_.substr(0, slash));
}

bool filepath::exists() const {
    struct stat info;
    return is_valid() && lstat(path_.c_str(), &info) == 0;
}

namespace {

// The item name names in folder (resolved when it is a link), or an invalid path.
filepath item_in(const filepath& folder, const std::string& name) {
    if (!folder.is_valid()) return filepath();
    try {
        const filepath base = folder.is_alias() ? resolve_file_path(folder) : folder;
        return filepath(base, name);
    } catch (...) {
        return filepath();
    }
}

} // namespace

bool filepath::has_file(const std::string& name) const {
    const filepath item = item_in(*this, name);
    return item.is_valid() && !item.is_folder();
}

bool filepath::has_sub_folder(const std::string& name) const { return item_in(*this, name).is_folder(); }

bool filepath::has_item(const std::string& name) const { return item_in(*this, name).is_valid(); }

bool filepath::has_child(const std::string& name) const {
    if (!is_valid()) return false;
    try {
        const filepath child(*this, name);
        if (child.is_alias()) resolve_file_path(child);
        return true;
    } catch (...) {
        return false;
    }
}

void filepath::swap(filepath& other) noexcept {
    path_.swap(other.path_);
    name_.swap(other.name_);
    std::swap(flags_, other.flags_);
}

filepath resolve_file_path(const filepath& path) {
    const std::string text = path.get_path();
    bool link = false;
    try {
        link = path.is_alias();
    } catch (const err::exception&) {
    }
    std::unique_ptr<char, decltype(&std::free)> target(link ? realpath(text.c_str(), nullptr) : nullptr, &std::free);
    if (!target)
        throw error::cannot_resolve_file("files::resolve_file_path() cannot resolve alias!", text, path.get_name());
    return filepath(std::string(target.get()));
}

std::string get_relative_path(const filepath& folder, const filepath& item) {
    if (!folder.is_valid()) return std::string();
    std::string text;
    filepath current = item;
    while (current.is_valid() && !(current == folder)) {
        text = text.empty() ? current.get_name() : current.get_name() + "/" + text;
        current = current.parent();
    }
    return current == folder ? text : std::string();
}

} // namespace files
