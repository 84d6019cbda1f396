#pragma once
// Running a piece of untrusted work (another maker's code) in a helper program of its own, so
// that a crash or a hang there cannot take this process with it. The helper is started with
// posix_spawn: a copy of a multithreaded host made by fork alone could wait for good on a
// lock another thread held at the fork.
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace platform::sys {

// Starts argv[0] (a path; PATH is not searched) with argv, default signal handling, nothing
// blocked, stdin and stderr on /dev/null and stdout into a pipe. Collects at most max_bytes
// of what it writes. True when the program ended normally with status 0 within the time-out
// and said no more than max_bytes; a program still running at the time-out is killed. False
// too when it could not be started.
bool run_child_program(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                       std::size_t max_bytes, std::string& output);

} // namespace platform::sys

namespace platform::sys {

// A helper program that the caller waits for in its own loop (a file chooser of the desktop,
// while the editor keeps painting): started like run_child_program, but found on PATH, with
// stdout in a pipe the caller polls, and in a process group of its own: a program that shows
// its window from a child (a wrapper script) is ended with everything it started. The
// destructor ends a group still running (SIGTERM, then SIGKILL) and collects the child, so
// none is left as a zombie.
class watched_child {
public:
    watched_child() = default;
    ~watched_child();
    watched_child(const watched_child&) = delete;
    watched_child& operator=(const watched_child&) = delete;

    // 0, or the error of the start (ENOENT when argv[0] is not found on PATH).
    int start(const std::vector<std::string>& argv);
    // The read end of its stdout; -1 once it is closed.
    int output_fd() const { return out_; }
    // Reads what is there without blocking; false once the child closed its end (or on an
    // error), and when more than max_bytes arrived in all.
    bool read_available(std::string& output, std::size_t max_bytes);
    // More than max_bytes arrived: the rest was not read.
    bool said_too_much() const { return too_much_; }
    // Whether the child has ended, collecting it when it has; its exit status, or -1 when it
    // did not end normally (0 when the host has the system collect children).
    bool ended(int& status);
    // Ends the child's whole group now and collects the child.
    void end();
    bool running() const { return pid_ > 0; }
    // The process group it leads (its windows are found by it); 0 before a start.
    int group() const { return group_; }

private:
    void close_output();

    int pid_ = 0;
    // The group the child leads; it outlives the child while anything it started runs.
    int group_ = 0;
    int out_ = -1;
    bool too_much_ = false;
};

// Where the program of that name lies on PATH (names with a slash are taken as they are);
// empty when nothing executable is found.
std::string find_on_path(const std::string& name);

} // namespace platform::sys
