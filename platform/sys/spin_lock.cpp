#include "sys/spin_lock.h"

#include <sched.h>

namespace platform::sys {

void cpu_pause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

void spin_pause(unsigned& round) noexcept {
    if (round < 64) {
        cpu_pause();
        ++round;
    } else {
        sched_yield();
    }
}

void spin_lock::lock() noexcept {
    unsigned round = 0;
    for (;;) {
        if (word_.exchange(1, std::memory_order_acquire) == 0) return;
        // Spin on a plain load so waiting cores do not fight over the cache line.
        while (word_.load(std::memory_order_relaxed) != 0) spin_pause(round);
    }
}

bool spin_lock::try_lock() noexcept {
    if (word_.load(std::memory_order_relaxed) != 0) return false;
    return word_.exchange(1, std::memory_order_acquire) == 0;
}

} // namespace platform::sys
