#include "editor/browser/browser_worker.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <array>
#include <cstdlib>
#include <mutex>
#include <type_traits>
#include <cerrno>
#include <cstring>

#include "base/err/exception.h"
#include "base/files/file_error.h"
#include "base/platform/local_time.h"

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

namespace {

// The live workers, linked through the tasks themselves. Constant-initialised and trivially
// destructible: nothing of it is torn down at exit, when the handler and a late destructor may
// still use it.
struct live_browser_tasks {
    std::mutex lock;
    async_browser_task* first = nullptr;
};
live_browser_tasks live_tasks;
static_assert(std::is_trivially_destructible_v<live_browser_tasks>);

void stop_browser_tasks_at_exit() noexcept { (void)async_browser_task::stop_all_at_exit(); }

} // namespace

async_browser_task::async_browser_task(std::atomic<uint64_t>* generation)
    : async_task(job_capacity), generation_(generation) {
    {
        std::lock_guard<std::mutex> hold(live_tasks.lock);
        // Again whenever the first worker starts anew: statics first made since the last
        // registration go before the handler that protects them otherwise.
        if (live_tasks.first == nullptr) std::atexit(stop_browser_tasks_at_exit);
        next_live_ = live_tasks.first;
        if (next_live_) next_live_->previous_live_ = this;
        live_tasks.first = this;
    }
    run();
}

// Joined here, while the worker still finds this class's jobs behind its virtual calls.
async_browser_task::~async_browser_task() {
    {
        std::lock_guard<std::mutex> hold(live_tasks.lock);
        if (previous_live_) previous_live_->next_live_ = next_live_;
        else live_tasks.first = next_live_;
        if (next_live_) next_live_->previous_live_ = previous_live_;
    }
    shut_down();
}

std::size_t async_browser_task::stop_all_at_exit() noexcept {
    // Held throughout: a tree destroyed on another thread meanwhile waits to unlist its task.
    std::lock_guard<std::mutex> hold(live_tasks.lock);
    // Every scan is told first, so that the workers wind down side by side.
    for (async_browser_task* task = live_tasks.first; task; task = task->next_live_)
        if (task->generation_) task->generation_->fetch_add(1, std::memory_order_acq_rel);
    std::size_t stopped = 0;
    for (async_browser_task* task = live_tasks.first; task; task = task->next_live_) {
        try {
            if (task->is_running()) task->stop_and_wait();
            ++stopped;
        } catch (...) {
            // A worker that cannot be woken sleeps on and touches nothing.
        }
    }
    return stopped;
}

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

tools::date_time browser_file_date(int64_t seconds, int64_t nanoseconds) {
    tools::date_time date =
        platform::date_time_from_absolute_time(double(seconds) - platform::absolute_time_unix_offset);
    const tools::time& t = date.get_time();
    date.get_time() = tools::time(t.get_hours(), t.get_minutes(), t.get_seconds(), int32_t(nanoseconds / 1000000));
    return date;
}

bool read_browser_entry(const filepath& entry, bool follow_links, browser_entry& out) {
    const std::string path = entry.get_path();
    struct stat info;
    if (path.empty() || ::lstat(path.c_str(), &info) != 0)
        throw error::file_path(std::string("browser: cannot read the entry: ") + std::strerror(errno), path,
                               entry.get_name(), errno);
    out.alias = S_ISLNK(info.st_mode);
    if (out.alias) {
        if (!follow_links) return false;
        out.target = resolve_file_path(entry);
        const std::string target = out.target.get_path();
        if (::stat(target.c_str(), &info) != 0)
            throw error::file_path(std::string("browser: cannot read the link's target: ") + std::strerror(errno),
                                   target, out.target.get_name(), errno);
    } else {
        out.target = entry;
    }
    out.kind = S_ISDIR(info.st_mode)   ? browser_entry_kind::folder
               : S_ISREG(info.st_mode) ? browser_entry_kind::file
                                       : browser_entry_kind::other;
    out.modified = browser_file_date(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
    out.size = int64_t(info.st_size);
    return true;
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
