#include "sys/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace platform::sys {

namespace {

using clock = std::chrono::steady_clock;

int milliseconds_left(clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Reads until the child closes its end (true), or the time is up or it says too much (false).
bool collect(int fd, clock::time_point deadline, std::size_t max_bytes, std::string& output) {
    char buffer[512];
    for (;;) {
        const int left = milliseconds_left(deadline);
        if (left == 0) return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, left);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0;
        if (output.size() + std::size_t(n) > max_bytes) return false;
        output.append(buffer, std::size_t(n));
    }
}

// The child's exit status, -1 when it did not end normally; kills it at the deadline. A host
// that ignores SIGCHLD has its children collected by the system: then the status is unknown
// and counts as success (the caller checks what the child wrote).
int wait_for(pid_t child, clock::time_point deadline) {
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(child, &status, WNOHANG);
        if (r == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (r < 0 && errno == ECHILD) return 0;
        if (r < 0 && errno != EINTR) return -1;
        if (milliseconds_left(deadline) == 0) {
            ::kill(child, SIGKILL);
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

[[noreturn]] void run_child(const std::function<int(int)>& work, int fd) {
    for (int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTERM, SIGPIPE}) ::signal(s, SIG_DFL);
    int status = 1;
    try {
        status = work(fd);
    } catch (...) {
    }
    ::_exit(status);
}

} // namespace

bool run_in_child(const std::function<int(int fd)>& work, std::chrono::milliseconds timeout, std::size_t max_bytes,
                  std::string& output) {
    output.clear();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    const auto deadline = clock::now() + timeout;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (child == 0) {
        ::close(fds[0]);
        run_child(work, fds[1]);
    }
    ::close(fds[1]);
    const bool complete = collect(fds[0], deadline, max_bytes, output);
    ::close(fds[0]);
    if (!complete) ::kill(child, SIGKILL);
    const int status = wait_for(child, complete ? deadline : clock::now());
    return complete && status == 0;
}

} // namespace platform::sys
