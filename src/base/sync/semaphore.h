#pragma once
// A counting semaphore: one signal per unit of work, one wait to take it.
#include "sys/semaphore.h"

namespace synchronization {

class semaphore {
public:
    // Throws error::semaphore_runtime_error when the semaphore cannot be made.
    explicit semaphore(unsigned initial_count);
    semaphore(const semaphore&) = delete;
    semaphore& operator=(const semaphore&) = delete;

    // Throws error::semaphore_signal_error when the signal fails.
    void signal();
    // Returns 0, or the error number of a failed wait.
    int wait() noexcept { return semaphore_.wait(); }
    // Waits up to timeout_ms for a unit: 0 when one was taken, ETIMEDOUT when the time ran
    // out, else the error number of a failed wait.
    int wait_for(unsigned timeout_ms) noexcept { return semaphore_.wait_for(timeout_ms); }
    // Takes one unit if there is one, without waiting.
    bool try_wait() noexcept { return semaphore_.try_wait(); }

private:
    platform::sys::semaphore semaphore_;
};

} // namespace synchronization
