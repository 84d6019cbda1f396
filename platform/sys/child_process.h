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
