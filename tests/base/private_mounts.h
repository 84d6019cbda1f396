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
//
// small_folder and full_folder: a disk that takes no more, below.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

// A folder on a full disk for the calling thread: where a small file system can be mounted
// over it (small_folder), its files are put back on it and a filler takes every byte left; the
// system then answers "No space left on device" as a real full disk does. Elsewhere (a user
// who may not mount) a file size limit of the process makes every write fail half-way, as on a
// full disk, with "File too large"; the signal the limit raises is ignored meanwhile.
// really_full() says which. Files may be made in it still (a full disk still has inodes).
class full_folder {
public:
    explicit full_folder(const std::string& path) : path_(path) {
        std::map<std::string, std::string> kept;
        for (const auto& item : std::filesystem::directory_iterator(path))
            if (item.is_regular_file()) kept[item.path().filename().string()] = read(item.path().string());
        mount_ = std::make_unique<small_folder>(path, 64 * 1024);
        if (mount_->made()) {
            for (const auto& [name, bytes] : kept) std::ofstream(path + "/" + name, std::ios::binary) << bytes;
            std::ofstream filler(path + "/" + filler_name, std::ios::binary);
            const std::string block(4096, 'f');
            while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
            }
            return;
        }
        mount_.reset();
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &old_action_);
        getrlimit(RLIMIT_FSIZE, &old_limit_);
        rlimit none = old_limit_;
        none.rlim_cur = 0;
        limited_ = setrlimit(RLIMIT_FSIZE, &none) == 0;
    }
    ~full_folder() {
        if (limited_) {
            setrlimit(RLIMIT_FSIZE, &old_limit_);
            sigaction(SIGXFSZ, &old_action_, nullptr);
        }
    }
    full_folder(const full_folder&) = delete;
    full_folder& operator=(const full_folder&) = delete;

    bool made() const noexcept { return mount_ != nullptr || limited_; }
    bool really_full() const noexcept { return mount_ != nullptr; }
    // The files in the folder but the filler, sorted.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& item : std::filesystem::directory_iterator(path_))
            if (item.path().filename() != filler_name) names.push_back(item.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    static constexpr const char* filler_name = "filler";

private:
    static std::string read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string path_;
    std::unique_ptr<small_folder> mount_;
    bool limited_ = false;
    struct sigaction old_action_ {};
    rlimit old_limit_{};
};

} // namespace testing_support
