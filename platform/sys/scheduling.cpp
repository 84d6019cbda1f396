#include "sys/scheduling.h"

#include <sched.h>
#include <unistd.h>

#include <atomic>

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

} // namespace platform::sys
