#pragma once
// Set-up of the host process when the plug-in is first loaded.
#include <cstdint>

namespace platform {

// How many files a process with many sample packages may keep open.
inline constexpr uint64_t wanted_open_files = 10000;

// Called once by the plug-in entry before anything else: installs the logbook's crash handler
// and raises the open-file limit.
void prepare_process();

// The soft limit to set for the wanted number of open files, given the current soft and hard
// limits (RLIM_INFINITY for none); the current soft limit when it is already high enough.
// The hard limit is never touched: lowering it could not be undone.
uint64_t open_file_soft_limit(uint64_t soft, uint64_t hard, uint64_t wanted) noexcept;

// Raises the soft open-file limit towards wanted; returns the soft limit in force afterwards.
uint64_t raise_open_file_limit(uint64_t wanted);

// The host is the offline render tool, which says so in its environment
// (OBERLUNE_OFFLINE_RENDER=1) before it loads the plug-in: the plug-in then plays from the
// user's folder as a guest, making nothing in it, and keeps the sample memory its notes need
// rather than a live host's reserves.
bool host_is_offline_render();

} // namespace platform
