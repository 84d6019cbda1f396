#include "base/files/replacement_file.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>

#include "base/files/file_error.h"
#include "base/files/hdd_file.h"
#include "base/strings/conversions.h"

namespace files {

namespace {

constexpr int name_attempts = 16;
// Enough of the target's name to tell whose a left-over temporary file was.
constexpr std::size_t kept_name_bytes = 32;
// As the system itself gives up on a chain of links.
constexpr int most_links = 40;

bool is_utf8_continuation(char c) noexcept { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string temporary_folder() {
    const char* set = std::getenv("TMPDIR");
    return set != nullptr && set[0] == '/' ? std::string(set) : std::string("/tmp");
}

// A name longer than the folder allows would only fail at the rename, after all the writing.
bool name_fits(const std::string& path) noexcept {
    long most = ::pathconf(folder_of(path).c_str(), _PC_NAME_MAX);
    if (most <= 0) most = NAME_MAX;
    return name_of(path).size() <= std::size_t(most);
}

bool write_all(int descriptor, const char* data, std::size_t size) noexcept {
    while (size > 0) {
        const ssize_t put = ::write(descriptor, data, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            if (put == 0) errno = EIO;
            return false;
        }
        data += put;
        size -= std::size_t(put);
    }
    return true;
}

// The new files of the process's replacements still in the making, for remove_unfinished. Made
// once and never destroyed: a thread may still finish a replacement while the process exits.
struct unfinished_files {
    std::mutex lock;
    std::set<std::string> paths;
};
unfinished_files& unfinished() {
    static unfinished_files* const files = new unfinished_files;
    return *files;
}
void forget_unfinished(const std::string& path) {
    unfinished_files& u = unfinished();
    const std::lock_guard<std::mutex> hold(u.lock);
    u.paths.erase(path);
}

// A write to a pipe whose reader has gone raises SIGPIPE, which ends a program that has not
// set it aside: the signal is blocked on this thread around the write, and one the write
// raised is taken back, so that the write fails with EPIPE alone.
class sigpipe_held {
public:
    sigpipe_held() noexcept {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        was_pending_ = sigismember(&pending, SIGPIPE) == 1;
        blocked_ = pthread_sigmask(SIG_BLOCK, &pipe_, &before_) == 0;
    }
    ~sigpipe_held() {
        if (!blocked_) return;
        const int saved = errno;
        if (raised_ && !was_pending_) {
            const struct timespec none = {0, 0};
            while (sigtimedwait(&pipe_, nullptr, &none) < 0 && errno == EINTR) {}
        }
        pthread_sigmask(SIG_SETMASK, &before_, nullptr);
        errno = saved;
    }
    sigpipe_held(const sigpipe_held&) = delete;
    sigpipe_held& operator=(const sigpipe_held&) = delete;
    void raised() noexcept { raised_ = true; }

private:
    sigset_t pipe_;
    sigset_t before_;
    bool was_pending_ = false;
    bool blocked_ = false;
    bool raised_ = false;
};

} // namespace

std::string replacement_file::hidden_prefix(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    std::size_t kept = std::min(kept_name_bytes, target.size() - name_start);
    // Never cut a character in two.
    while (kept > 0 && name_start + kept < target.size() && is_utf8_continuation(target[name_start + kept])) --kept;
    return target.substr(0, name_start) + "." + target.substr(name_start, kept) + ".";
}

std::string replacement_file::followed_path(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) return path;
        // Also resolves the system's own links (/proc/self/fd/1 to the file it writes).
        std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
        return real ? std::string(real.get()) : path;
    }
    // A dangling link: the file it names is the one to make.
    std::string at = path;
    for (int hop = 0; hop < most_links; ++hop) {
        if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
        char buffer[PATH_MAX];
        const ssize_t length = ::readlink(at.c_str(), buffer, sizeof buffer - 1);
        if (length <= 0) return at;
        const std::string next(buffer, std::size_t(length));
        at = next[0] == '/' ? next : folder_of(at) + "/" + next;
    }
    return at;
}

replacement_file::replacement_file(std::string target, device_writes devices) : target_(std::move(target)) {
    destination_ = followed_path(target_);
    struct stat info;
    if (::stat(destination_.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            errno = EISDIR;
            return;
        }
        if (S_ISREG(info.st_mode)) {
            keeps_mode_ = true;
            mode_ = info.st_mode & 07777;
        } else {
            through_ = true;
        }
    }
    if (through_ && devices == devices_streamed) {
        open_stream();
        return;
    }
    if (through_) {
        make_hidden_file(temporary_folder() + "/" + hidden_prefix(name_of(destination_)));
        return;
    }
    if (!name_fits(destination_)) {
        errno = ENAMETOOLONG;
        return;
    }
    make_hidden_file(hidden_prefix(destination_));
}

bool replacement_file::make_hidden_file(const std::string& prefix) {
    for (int attempt = 0; attempt < name_attempts; ++attempt) {
        const std::string candidate = prefix + strings::random_digits() + ".tmp";
        // Gathered bytes for a device stay private until written through.
        const int fd = open_retrying(candidate, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, through_ ? 0600 : 0666);
        if (fd >= 0) {
            ::close(fd);
            path_ = candidate;
            unfinished_files& u = unfinished();
            const std::lock_guard<std::mutex> hold(u.lock);
            u.paths.insert(path_);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

// Its own open file description, so that waiting without blocking changes nothing for others
// that share the target (a shell's standard output).
bool replacement_file::open_stream() noexcept {
    stream_ = open_retrying(destination_, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    return stream_ >= 0;
}

replacement_file::~replacement_file() {
    if (stream_ >= 0) ::close(stream_);
    if (!path_.empty() && !replaced_) {
        ::unlink(path_.c_str());
        forget_unfinished(path_);
    }
}

std::string replacement_file::reason(const std::string& target, int system_error) {
    struct stat info;
    const bool found = ::stat(target.c_str(), &info) == 0;
    if (system_error == ENXIO && found && S_ISSOCK(info.st_mode)) return "it is a socket, which takes no file";
    if (system_error == ENXIO && found && S_ISFIFO(info.st_mode))
        return "it is a pipe that nobody reads (start its reader first)";
    if (system_error == ENOENT && !found) {
        const std::string folder = folder_of(followed_path(target));
        if (::stat(folder.c_str(), &info) != 0) return "the folder " + folder + " does not exist";
    }
    if (system_error == EPIPE) return "its reader closed it before the end";
    if (system_error == ECANCELED) return "stopped while it took nothing";
    return error::system_reason(system_error);
}

void replacement_file::remove_unfinished() noexcept {
    unfinished_files& u = unfinished();
    const std::lock_guard<std::mutex> hold(u.lock);
    for (const std::string& path : u.paths) ::unlink(path.c_str());
    u.paths.clear();
}

bool replacement_file::write_stream(const void* data, std::size_t size, int stop_descriptor) noexcept {
    if (stream_ < 0) {
        errno = EBADF;
        return false;
    }
    sigpipe_held held;
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = ::write(stream_, at, size);
        if (put > 0) {
            at += put;
            size -= std::size_t(put);
            continue;
        }
        if (put < 0 && errno == EINTR) continue;
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Full: wait for room, or for the stop.
            struct pollfd waits[2] = {{stream_, POLLOUT, 0}, {stop_descriptor, POLLIN, 0}};
            if (::poll(waits, stop_descriptor >= 0 ? 2 : 1, -1) < 0 && errno != EINTR) return false;
            if (stop_descriptor >= 0 && (waits[1].revents & (POLLIN | POLLHUP | POLLERR))) {
                errno = ECANCELED;
                return false;
            }
            continue;
        }
        if (put < 0 && errno == EPIPE) held.raised();
        if (put == 0) errno = EIO;
        return false;
    }
    return true;
}

bool replacement_file::replace_target() noexcept {
    if (!is_open()) {
        errno = ENOENT;
        return false;
    }
    if (stream_ >= 0) {
        const int closed = ::close(stream_);
        stream_ = -1;
        replaced_ = closed == 0 || errno == EINTR;
        return replaced_;
    }
    if (through_) return write_through();
    if (keeps_mode_ && ::chmod(path_.c_str(), mode_) != 0) return false;
    if (std::rename(path_.c_str(), destination_.c_str()) != 0) return false;
    replaced_ = true;
    forget_unfinished(path_);
    return true;
}

// Never waits for a reader: a pipe without one is refused at once (ENXIO).
bool replacement_file::write_through() noexcept {
    const int out = open_retrying(destination_, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (out < 0) return false;
    const int flags = ::fcntl(out, F_GETFL);
    if (flags >= 0) ::fcntl(out, F_SETFL, flags & ~O_NONBLOCK);
    const int in = open_retrying(path_, O_RDONLY | O_CLOEXEC);
    sigpipe_held held;
    bool written = in >= 0;
    char piece[1 << 16];
    while (written) {
        const ssize_t got = ::read(in, piece, sizeof piece);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            written = got == 0;
            break;
        }
        written = write_all(out, piece, std::size_t(got));
        if (!written && errno == EPIPE) held.raised();
    }
    const int saved = errno;
    if (in >= 0) ::close(in);
    ::close(out);
    errno = saved;
    return written;
}

} // namespace files
