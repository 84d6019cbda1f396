#include "editor/browser/browser_worker.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "base/err/exception.h"
#include "base/files/file_error.h"

namespace files {

namespace {

// The magic numbers of the kernel's own file systems; tmpfs and ramfs hold people's files.
constexpr std::array<long, 15> browser_pseudo_file_systems{
    PROC_SUPER_MAGIC,   SYSFS_MAGIC,  DEVPTS_SUPER_MAGIC, DEBUGFS_MAGIC, TRACEFS_MAGIC,
    SECURITYFS_MAGIC,   CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC, PSTOREFS_MAGIC, BPF_FS_MAGIC,
    0x62656570 /* configfs */, 0x65735543 /* fusectl */, EFIVARFS_MAGIC, 0x19800202 /* mqueue */,
    BINFMTFS_MAGIC,
};

bool is_below_folder(const std::string& path, const char* folder) {
    const std::string f = folder;
    return path == f || path.compare(0, f.size() + 1, f + "/") == 0;
}

} // namespace

async_browser_task::async_browser_task() : async_task(job_capacity) { run(); }

async_browser_task::~async_browser_task() = default;

browser_entry_kind classify_browser_entry(const filepath& target) {
    struct stat info;
    const std::string path = target.get_path();
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        throw error::file_path(std::string("browser: cannot read the entry's kind: ") + std::strerror(errno), path,
                               target.get_name(), errno);
    if (S_ISDIR(info.st_mode)) return browser_entry_kind::folder;
    if (S_ISREG(info.st_mode)) return browser_entry_kind::file;
    return browser_entry_kind::other;
}

bool is_system_folder(const filepath& folder) {
    const std::string path = folder.get_path();
    for (const char* kernel : {"/proc", "/sys", "/dev"})
        if (is_below_folder(path, kernel)) return true;
    struct statfs info;
    if (path.empty() || ::statfs(path.c_str(), &info) != 0) return false;
    for (long magic : browser_pseudo_file_systems)
        if (static_cast<long>(info.f_type) == magic) return true;
    return false;
}

std::string current_error_text() noexcept {
    try {
        throw;
    } catch (const err::exception& e) {
        return e.what();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an unknown error";
    }
}

void log_browser_skip(const std::string& what, const std::string& path, const std::string& reason) noexcept {
    try {
        err::log("browser: " + what + " skipped: \"" + path + "\"" + (reason.empty() ? "" : ": " + reason),
                 err::log_level_warning, err::log_file_and_console);
    } catch (...) {
        // Logging must never stop a scan.
    }
}

} // namespace files
