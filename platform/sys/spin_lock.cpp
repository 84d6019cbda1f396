#include "sys/spin_lock.h"

#include <sched.h>
#include <time.h>

namespace platform::sys {

namespace {
std::atomic<wait_observer> g_wait_observer{nullptr};
} // namespace

void set_wait_observer(wait_observer observer) noexcept { g_wait_observer.store(observer, std::memory_order_release); }

void note_wait(wait_kind kind, const void* waited_for) noexcept {
    if (const wait_observer observer = g_wait_observer.load(std::memory_order_acquire)) observer(kind, waited_for);
}

void cpu_pause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// A real-time waiter's sched_yield gives the processor only to threads of its own priority: a
// holder of normal priority preempted on this processor would never run again until the kernel
// throttles real-time threads (most of a second). After a short while of yielding, a real-time
// waiter sleeps a little each round instead, so any holder runs and the wait lasts as long as
// the holder's own work. A waiter of normal priority goes on yielding, which lets such a holder
// run, and takes a lock that others take often as soon as it comes free.
void spin_pause(unsigned& round, const void* waited_for) noexcept {
    constexpr unsigned pausing_rounds = 64;
    constexpr unsigned yielding_rounds = 256;
    constexpr unsigned yield_for_good = 0xFFFFFFFEu;
    constexpr unsigned nap_for_good = 0xFFFFFFFFu;
    if (round < pausing_rounds) {
        cpu_pause();
        ++round;
        return;
    }
    if (round < pausing_rounds + yielding_rounds) {
        sched_yield();
        ++round;
        return;
    }
    if (round == pausing_rounds + yielding_rounds) {
        // Asked once per wait, past the short ones.
        note_wait(wait_kind::spin, waited_for);
        const int policy = sched_getscheduler(0);
        round = policy == SCHED_FIFO || policy == SCHED_RR ? nap_for_good : yield_for_good;
    }
    if (round == nap_for_good) {
        const timespec nap{0, 20'000};
        nanosleep(&nap, nullptr);
    } else {
        sched_yield();
    }
}

void spin_lock::lock() noexcept {
    unsigned round = 0;
    for (;;) {
        if (word_.exchange(1, std::memory_order_acquire) == 0) return;
        // Spin on a plain load so waiting cores do not fight over the cache line.
        while (word_.load(std::memory_order_relaxed) != 0) spin_pause(round, this);
    }
}

bool spin_lock::try_lock() noexcept {
    if (word_.load(std::memory_order_relaxed) != 0) return false;
    return word_.exchange(1, std::memory_order_acquire) == 0;
}

} // namespace platform::sys
