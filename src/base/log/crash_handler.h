#pragma once
// The crash handler runs inside a host's process, in a signal handler: it may not allocate,
// lock or format with the C library. So everything it needs is prepared here beforehand by the
// process-wide logbook, and the handler itself only counts and calls write().
#include <cstdint>
#include <string>

namespace corvath::crash_log {

// The folder where a crash makes the log file when the process has none yet.
void set_folder(const std::string& posix_folder);
// Written first into a log file that the crash makes.
void set_header(const std::string& header);
// The log file of the process, kept open for appending; an empty path closes it.
void set_log_file(const std::string& posix_path);
// The logbook's thresholds, file in the lowest byte, console in the next.
void set_thresholds(uint32_t thresholds) noexcept;
// Remembers the local time zone's offset for the crash entry's time stamp.
void refresh_time_zone() noexcept;

// Installs the handler for SIGABRT, SIGFPE, SIGILL and SIGSEGV, remembering the handlers in
// place so it can pass the signal on (to a handler of the host first: "crash!" is written
// only when the host's handler comes back with the process about to die, or for abort()), and gives the calling thread an alternate signal stack
// when it has none, so a stack overflow is logged too. Installing again changes nothing where
// ours is still in place, and chains to the newer handler where another replaced ours.
void install();

// Puts back the handlers that were in place where ours still is, and takes the calling
// thread's alternate stack back when it is ours. Runs by itself when the library is
// unloaded (or the process ends).
void uninstall() noexcept;

} // namespace corvath::crash_log
