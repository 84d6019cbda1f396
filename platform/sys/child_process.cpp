#include "sys/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "sys/spawn.h"

extern char** environ;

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

} // namespace

bool run_child_program(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                       std::size_t max_bytes, std::string& output) {
    output.clear();
    if (argv.empty() || argv[0].empty()) return false;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // A crash of the helper ends it quietly, whatever handlers the host has.
    set_default_signals(attributes);

    const auto deadline = clock::now() + timeout;
    pid_t child = 0;
    const int started = posix_spawn(&child, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (started != 0) {
        ::close(fds[0]);
        return false;
    }
    const bool complete = collect(fds[0], deadline, max_bytes, output);
    ::close(fds[0]);
    if (!complete) ::kill(child, SIGKILL);
    const int status = wait_for(child, complete ? deadline : clock::now());
    return complete && status == 0;
}

} // namespace platform::sys
