#pragma once
// A spin lock of one 32-bit word, 0 when free. For short sections that the audio thread
// and the worker threads share: it never sleeps in the kernel, it pauses and then yields.
#include <atomic>
#include <cstdint>

namespace platform::sys {

class spin_lock {
public:
    spin_lock() = default;
    spin_lock(const spin_lock&) = delete;
    spin_lock& operator=(const spin_lock&) = delete;

    void lock() noexcept;
    bool try_lock() noexcept;
    void unlock() noexcept { word_.store(0, std::memory_order_release); }
    bool is_locked() const noexcept { return word_.load(std::memory_order_relaxed) != 0; }

private:
    std::atomic<uint32_t> word_{0};
};

// Scoped holder, usable with any lock that has lock() and unlock().
template <class Lock>
class scoped_lock {
public:
    explicit scoped_lock(Lock& l) : lock_(l) { lock_.lock(); }
    ~scoped_lock() { lock_.unlock(); }
    scoped_lock(const scoped_lock&) = delete;
    scoped_lock& operator=(const scoped_lock&) = delete;

private:
    Lock& lock_;
};

// One processor pause: tells the core that this is a spin-wait loop.
void cpu_pause() noexcept;

// One spin-wait step: a CPU pause for the first rounds, then give the time slice away; a
// real-time waiter then sleeps briefly each round, so a preempted holder of normal priority on
// the same core runs. round starts at 0 for each wait; waited_for names the lock for the
// observer below.
void spin_pause(unsigned& round, const void* waited_for = nullptr) noexcept;

// For diagnostics (the real-time host test's watchdog): called on the waiting thread once per
// wait that outlasted the short rounds of spin_pause, and once per critical-region enter that
// found another thread inside, with the lock or region waited for (null where the waiter did
// not name it). Null, the default: nothing is called.
enum class wait_kind { spin, region };
using wait_observer = void (*)(wait_kind kind, const void* waited_for) noexcept;
void set_wait_observer(wait_observer observer) noexcept;
void note_wait(wait_kind kind, const void* waited_for = nullptr) noexcept;

} // namespace platform::sys
