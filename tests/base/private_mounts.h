#pragma once
// Folders that fail as a user's disk may, made in a mount namespace of the calling thread's own
// (what it starts, such as a program through std::system, sees them too), left at the end. Going
// back to the outer namespace moves the thread to its root folder: the working folder is taken
// back too, so that relative paths (a program's own name) mean what they meant.
//
// read_only_folder: a folder that refuses new files for the calling thread, also for root, whom a folder's mode
// does not stop (CI runs as root): there, a read-only bind mount of the folder onto itself in
// a mount namespace of this thread's own, left again at the end; for other users the folder's
// mode 0555. made() is false where neither can be had.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace testing_support {

class read_only_folder {
public:
    explicit read_only_folder(std::string path) : path_(std::move(path)) {
        if (::geteuid() != 0) {
            made_ = ::chmod(path_.c_str(), 0555) == 0;
            by_mode_ = made_;
            return;
        }
        // The namespace this thread came from, to go back to.
        outer_ = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
        working_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (outer_ < 0 || ::unshare(CLONE_NEWNS) != 0) return;
        unshared_ = true;
        made_ = ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                ::mount(path_.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    ~read_only_folder() {
        if (by_mode_) ::chmod(path_.c_str(), 0755);
        if (unshared_) {
            ::umount2(path_.c_str(), MNT_DETACH);
            ::setns(outer_, CLONE_NEWNS);
            if (working_ >= 0) (void)::fchdir(working_);
        }
        if (outer_ >= 0) ::close(outer_);
        if (working_ >= 0) ::close(working_);
    }
    read_only_folder(const read_only_folder&) = delete;
    read_only_folder& operator=(const read_only_folder&) = delete;

    bool made() const noexcept { return made_; }

private:
    std::string path_;
    int outer_ = -1;
    int working_ = -1;
    bool unshared_ = false;
    bool by_mode_ = false;
    bool made_ = false;
};

// A folder that holds only `bytes` more (a small tmpfs mounted over it), for root only: made()
// is false elsewhere.
class small_folder {
public:
    small_folder(std::string path, std::size_t bytes) : path_(std::move(path)) {
        if (::geteuid() != 0) return;
        outer_ = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
        working_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (outer_ < 0 || ::unshare(CLONE_NEWNS) != 0) return;
        unshared_ = true;
        const std::string options = "size=" + std::to_string(bytes);
        made_ = ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                ::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~small_folder() {
        if (unshared_) {
            ::umount2(path_.c_str(), MNT_DETACH);
            ::setns(outer_, CLONE_NEWNS);
            if (working_ >= 0) (void)::fchdir(working_);
        }
        if (outer_ >= 0) ::close(outer_);
        if (working_ >= 0) ::close(working_);
    }
    small_folder(const small_folder&) = delete;
    small_folder& operator=(const small_folder&) = delete;

    bool made() const noexcept { return made_; }

private:
    std::string path_;
    int outer_ = -1;
    int working_ = -1;
    bool unshared_ = false;
    bool made_ = false;
};

} // namespace testing_support
