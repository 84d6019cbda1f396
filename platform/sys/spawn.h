#pragma once
// Starting helper programs (the desktop's opener) without a shell: the program and its
// arguments travel as a vector, so no text can turn into a command.
#include <spawn.h>

#include <string>
#include <vector>

namespace platform::sys {

// Starts argv[0], found on PATH, with argv, and does not wait for it. Returns 0, or the
// error code of the failed start. Children that ended earlier are collected on each call.
int spawn_detached(const std::vector<std::string>& argv);

// Makes a program started with these attributes begin with default signal handling and
// nothing blocked, whatever the host set. Returns 0 or the error code.
int set_default_signals(posix_spawnattr_t& attributes) noexcept;

} // namespace platform::sys
