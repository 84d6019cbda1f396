#include "sys/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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

namespace platform::sys {

watched_child::~watched_child() { end(); }

int watched_child::start(const std::vector<std::string>& argv) {
    end();
    if (argv.empty() || argv[0].empty()) return EINVAL;
    const std::string program = find_on_path(argv[0]);
    if (program.empty()) return ENOENT;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    int result = posix_spawn_file_actions_init(&actions);
    if (result == 0 && (result = posix_spawnattr_init(&attributes)) != 0) posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return result;
    }
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    set_default_signals(attributes);
    // A group of its own, led by the child: ending it reaches what the child started.
    short flags = 0;
    posix_spawnattr_getflags(&attributes, &flags);
    posix_spawnattr_setflags(&attributes, short(flags | POSIX_SPAWN_SETPGROUP));
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t child = 0;
    result = posix_spawn(&child, program.c_str(), &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (result != 0) {
        ::close(fds[0]);
        return result;
    }
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    too_much_ = false;
    pid_ = child;
    group_ = child;
    out_ = fds[0];
    return 0;
}

bool watched_child::read_available(std::string& output, std::size_t max_bytes) {
    if (out_ < 0) return false;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(out_, buffer, sizeof buffer);
        if (n > 0) {
            if (output.size() + std::size_t(n) > max_bytes) {
                too_much_ = true;
                close_output();
                return false;
            }
            output.append(buffer, std::size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        close_output();
        return false;
    }
}

bool watched_child::ended(int& status) {
    if (pid_ <= 0) return true;
    int raw = 0;
    pid_t r;
    do
        r = ::waitpid(pid_t(pid_), &raw, WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == 0) return false;
    // ECHILD: the host lets the system collect its children; what it wrote tells.
    status = r == pid_ ? (WIFEXITED(raw) ? WEXITSTATUS(raw) : -1) : 0;
    pid_ = 0;
    return true;
}

void watched_child::end() {
    const auto group_left = [this] { return group_ > 0 && ::kill(-pid_t(group_), 0) == 0; };
    if (pid_ > 0 || group_left()) {
        int status = 0;
        if (!ended(status) || group_left()) {
            ::kill(-pid_t(group_), SIGTERM);
            // A moment to go on their own, then no choice.
            for (int i = 0; i < 50 && (!ended(status) || group_left()); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (group_left()) ::kill(-pid_t(group_), SIGKILL);
            if (pid_ > 0) {
                int raw = 0;
                while (::waitpid(pid_t(pid_), &raw, 0) < 0 && errno == EINTR) {
                }
                pid_ = 0;
            }
        }
    }
    group_ = 0;
    close_output();
}

void watched_child::close_output() {
    if (out_ >= 0) ::close(out_);
    out_ = -1;
}

std::string find_on_path(const std::string& name) {
    if (name.empty()) return {};
    const auto runnable = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
    };
    if (name.find('/') != std::string::npos) return runnable(name) ? name : std::string();
    const char* path = ::getenv("PATH");
    const std::string list = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        // An empty entry is the current folder, which a plug-in does not run programs from.
        if (end > start) {
            const std::string candidate = list.substr(start, end - start) + "/" + name;
            if (runnable(candidate)) return candidate;
        }
        start = end + 1;
    }
    return {};
}

} // namespace platform::sys
