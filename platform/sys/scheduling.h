#pragma once
// Scheduling: giving up the processor, counting processors, thread priorities.
#include <pthread.h>

namespace platform {

// Gives up the rest of the time slice.
void yield_thread() noexcept;

// The number of processors online, at least 1; the count set below while one is set.
unsigned get_processor_count() noexcept;
// Tests stand in a machine of that many processors; 0 goes back to the system's count.
void set_processor_count_override(unsigned count) noexcept;

} // namespace platform

namespace platform::sys {

// The scheduling priority for a level from 1 to 99. First-in-first-out and round-robin map
// the level linearly onto their priority range; any other policy takes the level as it is.
int priority_for_level(int policy, int level) noexcept;

// Sets the thread's policy and the priority for the level; returns 0 or the error number
// (real-time policies need privileges that a host process rarely has).
int set_thread_priority(pthread_t thread, int policy, int level) noexcept;

} // namespace platform::sys
