#include "sys/spawn.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <mutex>

extern char** environ;

namespace platform::sys {

namespace {

// Children not yet collected. Waiting in a thread is no choice inside a plug-in that the
// host may unload; a child that outlives us is collected by the system.
std::mutex g_children_lock;
std::vector<pid_t> g_children;

void collect_finished_children() {
    for (auto it = g_children.begin(); it != g_children.end();) {
        int status = 0;
        const pid_t r = waitpid(*it, &status, WNOHANG);
        if (r == *it || (r < 0 && errno == ECHILD))
            it = g_children.erase(it);
        else
            ++it;
    }
}

} // namespace

int spawn_detached(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) return EINVAL;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawnattr_t attributes;
    if (int e = posix_spawnattr_init(&attributes)) return e;
    set_default_signals(attributes);

    pid_t pid = 0;
    const int result = posix_spawnp(&pid, args[0], nullptr, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);

    std::lock_guard<std::mutex> hold(g_children_lock);
    collect_finished_children();
    if (result == 0) g_children.push_back(pid);
    return result;
}

int set_default_signals(posix_spawnattr_t& attributes) noexcept {
    sigset_t none, handled;
    sigemptyset(&none);
    sigemptyset(&handled);
    for (int s = 1; s < 32; ++s)
        if (s != SIGKILL && s != SIGSTOP) sigaddset(&handled, s);
    if (int e = posix_spawnattr_setsigmask(&attributes, &none)) return e;
    if (int e = posix_spawnattr_setsigdefault(&attributes, &handled)) return e;
    return posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

} // namespace platform::sys
