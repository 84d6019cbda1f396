#include "base/platform/folders.h"

#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <memory>
#include <vector>

#include "base/err/exception.h"
#include "base/files/folder_operations.h"
#include "base/files/hdd_file.h"
#include "base/strings/tokenizer.h"

namespace platform {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// XDG variables hold absolute paths only; anything else is ignored.
std::string absolute_environment(const char* name) {
    const std::string value = environment(name);
    return !value.empty() && value[0] == '/' ? value : std::string();
}

std::string home_folder() {
    const std::string home = absolute_environment("HOME");
    if (!home.empty()) return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return std::string();
}

std::string xdg_folder(const char* variable, const char* below_home) {
    const std::string value = absolute_environment(variable);
    if (!value.empty()) return value;
    const std::string home = home_folder();
    return home.empty() ? std::string() : home + "/" + below_home;
}

bool is_folder(const std::string& path) {
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool is_inside(const std::string& path, const std::string& folder) {
    return !folder.empty() && path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/' || folder.back() == '/');
}

// The first home problem of the process is said; the rest repeat it.
std::atomic<bool> home_problem_said{false};

// Makes every missing folder of path, private to the user as the desktop's base folders are.
// Inside the home only while the home is there; a folder that cannot be made there is a
// home_folder_error of one line.
void make_private_folders(const std::string& path, const std::string& message) {
    const std::string home = home_folder();
    const bool in_home = is_inside(path, home);
    if (in_home && !is_folder(home))
        throw home_folder_error(message + " the home folder " + home + " does not exist",
                                !home_problem_said.exchange(true));
    if (files::make_folders(path, 0700)) return;
    const int saved = errno;
    if (in_home)
        throw home_folder_error(message + " " + path + ": " + std::strerror(saved), !home_problem_said.exchange(true));
    throw err::runtime_error(err::with_error_id(message, saved) + "\nfull path: \"" + path + "\"");
}

// The override when set, else the default; made when missing.
files::filepath own_folder(const char* override_variable, const std::string& fallback, const std::string& message) {
    std::string path = environment(override_variable);
    if (path.empty()) path = fallback;
    if (path.empty() || path[0] != '/') throw err::runtime_error(message);
    make_private_folders(path, message);
    return files::filepath(path);
}

std::string preferences_folder() {
    const std::string config = xdg_folder("XDG_CONFIG_HOME", ".config");
    const std::string path = environment("OBERLUNE_PREFS_DIR");
    return !path.empty() ? path : config.empty() ? config : config + "/Holvo/Oberlune";
}

// The desktop's folder list is a few lines; what lies past this is not read.
constexpr std::size_t user_dirs_limit = 64 * 1024;

std::string documents_from_user_dirs() {
    // A regular file only, opened without waiting: this runs while the host loads the plug-in.
    const int fd = files::open_regular_file(xdg_folder("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs");
    if (fd < 0) return std::string();
    std::string text(user_dirs_limit, '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t got = ::read(fd, text.data() + done, text.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += std::size_t(got);
    }
    ::close(fd);
    text.resize(done);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_DOCUMENTS_DIR=\"";
        if (line.compare(0, key.size(), key) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.compare(0, 5, "$HOME") == 0) value = home_folder() + value.substr(5);
        return !value.empty() && value[0] == '/' ? value : std::string();
    }
    return std::string();
}

std::string bundle_file() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&get_bundle_path), &info) == 0 || !info.dli_fname) return std::string();
    std::unique_ptr<char, decltype(&std::free)> real(realpath(info.dli_fname, nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

} // namespace

files::filepath get_bundle_path(const std::string& identifier) {
    if (identifier != bundle_identifier) return files::filepath();
    const std::string file = bundle_file();
    try {
        return file.empty() ? files::filepath() : files::filepath(file);
    } catch (const err::exception&) {
        return files::filepath();
    }
}

files::filepath get_bundle_folder(const std::string& identifier) { return get_bundle_path(identifier).parent(); }

files::filepath get_bundle_resources_path(const std::string& identifier) {
    if (identifier != bundle_identifier) return files::filepath();
    std::string path = environment("OBERLUNE_RESOURCES_DIR");
    if (path.empty()) {
        const files::filepath folder = get_bundle_folder(identifier);
        if (folder.is_valid()) path = folder.get_path() + "/Resources";
    }
    try {
        return is_folder(path) ? files::filepath(path) : files::filepath();
    } catch (const err::exception&) {
        return files::filepath();
    }
}

files::filepath get_preferences_path() {
    const std::string message = "get_preferences_path() cannot get the application data path!";
    const std::string path = preferences_folder();
    if (path.empty() || path[0] != '/') throw err::runtime_error(message);
    make_private_folders(path, message);
    return files::filepath(path);
}

std::string find_preferences_folder() {
    const std::string path = preferences_folder();
    return !path.empty() && path[0] == '/' ? path : std::string();
}

files::filepath get_log_path() {
    const std::string state = xdg_folder("XDG_STATE_HOME", ".local/state");
    return own_folder("OBERLUNE_LOG_DIR", state.empty() ? state : state + "/Holvo/logs",
                      "get_log_path() cannot get the log folder!");
}

files::filepath get_factory_content_path() {
    std::string path = environment("OBERLUNE_CONTENT_DIR");
    if (path.empty()) {
        std::string dirs = environment("XDG_DATA_DIRS");
        if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
        for (strings::tokenizer t(dirs, ":"); !t.at_end() && path.empty(); t.next()) {
            const std::string candidate = t.token() + "/Holvo/Oberlune";
            if (candidate[0] == '/' && is_folder(candidate)) path = candidate;
        }
    }
    try {
        return is_folder(path) ? files::filepath(path) : files::filepath();
    } catch (const err::exception&) {
        return files::filepath();
    }
}

std::string find_user_documents_folder() {
    std::string path = environment("OBERLUNE_DOCUMENTS_DIR");
    if (path.empty()) path = absolute_environment("XDG_DOCUMENTS_DIR");
    if (path.empty()) path = documents_from_user_dirs();
    if (path.empty() && !home_folder().empty()) path = home_folder() + "/Documents";
    return !path.empty() && path[0] == '/' ? path : std::string();
}

// A minimal system or a container often has no documents folder yet: it is made, private to
// the user as the desktop's own folders are, and only a folder that cannot be made is an error.
files::filepath get_user_documents_path() {
    const std::string path = find_user_documents_folder();
    const std::string message = "get_user_documents_path() cannot get the documents path!";
    if (path.empty()) throw err::runtime_error(message);
    if (!is_folder(path)) make_private_folders(path, message);
    return files::filepath(path);
}

home_folder_error::home_folder_error(const std::string& message, bool first)
    : err::runtime_error(message), first_(first) {}

} // namespace platform
