#pragma once
// An event of flag bits that threads wait for with a time-out in milliseconds, built on a
// mutex and a condition variable over the monotonic clock (wall-clock jumps do not stretch
// or cut a wait). Calls report the system's error number instead of throwing.
#include <pthread.h>

#include <cstdint>

namespace platform::sys {

class event {
public:
    static constexpr uint32_t wait_forever = 0xFFFFFFFFu;

    event() noexcept;
    ~event();
    event(const event&) = delete;
    event& operator=(const event&) = delete;

    // 0 when the event was made, else the error number of its creation.
    int status() const noexcept { return status_; }

    // Sets the given flag bits and wakes every waiter.
    int signal(uint32_t flags = 1) noexcept;
    // Waits up to timeout_ms for any flag; a successful wait takes the flags and clears them.
    bool wait(uint32_t timeout_ms) noexcept;
    // Waits up to timeout_ms for any flag and leaves the flags set, so every waiter sees it.
    bool wait_until_set(uint32_t timeout_ms) noexcept;

private:
    bool wait_for_flags(uint32_t timeout_ms, bool clear) noexcept;

    pthread_mutex_t mutex_;
    pthread_cond_t condition_;
    uint32_t flags_ = 0;
    int status_ = 0;
};

} // namespace platform::sys
