#pragma once
// Scheduling: giving up the processor, counting processors, thread priorities.
#include <pthread.h>
#include <sched.h>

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

// The scheduling of a thread seen as a host's audio thread: a real-time policy and its
// priority, or SCHED_OTHER and 0 for every other policy.
struct audio_scheduling {
    int policy = SCHED_OTHER;
    int priority = 0;
    bool operator==(const audio_scheduling&) const = default;
};
audio_scheduling get_thread_scheduling(pthread_t thread) noexcept;

// The scheduling a thread of ours takes to run just below the host's audio thread: one real-time
// priority lower, or the normal policy when the audio thread is at the lowest real-time
// priority or not real-time at all.
audio_scheduling scheduling_below(const audio_scheduling& audio) noexcept;

// Threads of ours that must run below the host's audio thread (the disk and convert threads)
// follow what the engine last saw of it. The listener hears each change, on the audio thread,
// and must neither block nor allocate; null for none.
using audio_scheduling_listener = void (*)(const audio_scheduling& audio) noexcept;
void set_audio_scheduling_listener(audio_scheduling_listener listener) noexcept;
void note_audio_scheduling(const audio_scheduling& audio) noexcept;

} // namespace platform::sys
