#pragma once
// Files that are no files, as a user's disk or a library may hold them under any name: a named
// pipe without a writer (opening it for reading waits for ever), a listening socket and a
// device node (one made with mknod where the tests may, else a link to /dev/zero, a device
// that never ends). And a bound for code that must not wait on them: past it the whole test
// program stops with a message, so a reader that blocks fails its test instead of hanging the
// run.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/test_wait.h"

namespace testing_support {

enum class special_kind { fifo, socket, device };

inline const char* special_name(special_kind kind) {
    switch (kind) {
    case special_kind::fifo: return "a named pipe";
    case special_kind::socket: return "a socket";
    case special_kind::device: return "a device";
    }
    return "";
}

inline constexpr special_kind special_kinds[] = {special_kind::fifo, special_kind::socket, special_kind::device};

// Makes the special files; the sockets close with the object. The paths' folders must exist.
class special_files {
public:
    special_files() = default;
    special_files(const special_files&) = delete;
    special_files& operator=(const special_files&) = delete;
    ~special_files() {
        for (int s : sockets_) ::close(s);
    }

    // False when the kind cannot be made here.
    bool make(special_kind kind, const std::string& path) {
        ::unlink(path.c_str());
        switch (kind) {
        case special_kind::fifo: return ::mkfifo(path.c_str(), 0600) == 0;
        case special_kind::socket: {
            const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            if (s < 0 || path.size() >= sizeof address.sun_path) return false;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
            if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(s, 1) != 0) {
                ::close(s);
                return false;
            }
            sockets_.push_back(s);
            return true;
        }
        case special_kind::device:
            // The same device as /dev/zero.
            if (::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0) return true;
            return ::symlink("/dev/zero", path.c_str()) == 0;
        }
        return false;
    }

private:
    std::vector<int> sockets_;
};

// Runs the work; when it has not returned by the hang limit, the test program ends at once
// with what was waited for (a reader that blocks can be neither stopped nor joined).
template <class Work>
void within_bound(const std::string& what, Work&& work, std::chrono::seconds bound = hang_limit) {
    std::mutex m;
    std::condition_variable done_signal;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> hold(m);
        if (!done_signal.wait_for(hold, bound, [&] { return done; })) {
            std::fprintf(stderr, "FAILED: %s did not return within %lld s: it waits on a file\n", what.c_str(),
                         static_cast<long long>(bound.count()));
            std::fflush(stderr);
            std::_Exit(1);
        }
    });
    work();
    {
        std::lock_guard<std::mutex> hold(m);
        done = true;
    }
    done_signal.notify_one();
    watchdog.join();
}

} // namespace testing_support
