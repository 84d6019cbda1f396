#pragma once
// Running a piece of untrusted work (another maker's code) in a forked copy of this process,
// so that a crash or a hang there cannot take this process with it.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace platform::sys {

// Forks; the child runs work with the write end of a pipe and ends with work's answer as its
// exit status (1 when work throws), skipping every exit handler. Crash signals are reset to the
// system's default in the child, so a crash ends it quietly. The parent collects what the
// child writes, at most max_bytes. True when the child ended normally with status 0 within
// the time-out; a child still running at the time-out is killed.
bool run_in_child(const std::function<int(int fd)>& work, std::chrono::milliseconds timeout, std::size_t max_bytes,
                  std::string& output);

} // namespace platform::sys
