#include "sys/scheduling.h"

#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace platform {

namespace {

std::atomic<unsigned> processor_count_override{0};

} // namespace

void yield_thread() noexcept { sched_yield(); }

void set_processor_count_override(unsigned count) noexcept { processor_count_override.store(count); }

unsigned get_processor_count() noexcept {
    if (const unsigned set = processor_count_override.load()) return set;
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<unsigned>(count) : 1u;
}

} // namespace platform

namespace platform::sys {

int priority_for_level(int policy, int level) noexcept {
    if (policy != SCHED_FIFO && policy != SCHED_RR) return level;
    const long low = sched_get_priority_min(policy);
    const long high = sched_get_priority_max(policy);
    const long scaled = static_cast<long>(level - 1) * (high - low);
    if (scaled < -97) return static_cast<int>(low);
    const long priority = low + scaled / 98;
    return static_cast<int>(priority > high ? high : priority);
}

int set_thread_priority(pthread_t thread, int policy, int level) noexcept {
    sched_param param{};
    param.sched_priority = priority_for_level(policy, level);
    return pthread_setschedparam(thread, policy, &param);
}

audio_scheduling get_thread_scheduling(pthread_t thread) noexcept {
    int policy = SCHED_OTHER;
    sched_param param{};
    if (pthread_getschedparam(thread, &policy, &param) != 0) return {};
    if (policy != SCHED_FIFO && policy != SCHED_RR) return {};
    return {policy, param.sched_priority};
}

audio_scheduling scheduling_below(const audio_scheduling& audio) noexcept {
    if (audio.policy != SCHED_FIFO && audio.policy != SCHED_RR) return {};
    if (audio.priority - 1 < sched_get_priority_min(audio.policy)) return {};
    return {audio.policy, audio.priority - 1};
}

namespace {

std::atomic<audio_scheduling_listener> scheduling_listener{nullptr};
// Policy and priority in one word, so that a change is heard once; -1 before any.
std::atomic<int64_t> noted_scheduling{-1};

} // namespace

void set_audio_scheduling_listener(audio_scheduling_listener listener) noexcept {
    scheduling_listener.store(listener);
    // A new listener hears the next note, whatever it is.
    noted_scheduling.store(-1);
}

void note_audio_scheduling(const audio_scheduling& audio) noexcept {
    const int64_t word = (int64_t(audio.policy) << 32) | uint32_t(audio.priority);
    if (noted_scheduling.exchange(word) == word) return;
    if (audio_scheduling_listener listener = scheduling_listener.load()) listener(audio);
}

} // namespace platform::sys
