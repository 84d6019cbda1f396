#pragma once
// A counting semaphore over POSIX semaphores. Calls report the system's error number
// (0 for success) instead of throwing: the layer above turns them into its own errors.
#include <semaphore.h>

namespace platform::sys {

class semaphore {
public:
    explicit semaphore(unsigned initial_count) noexcept;
    ~semaphore();
    semaphore(const semaphore&) = delete;
    semaphore& operator=(const semaphore&) = delete;

    // 0 when the semaphore was made, else the error number of its creation.
    int status() const noexcept { return status_; }

    int signal() noexcept;
    // Waits until the count is above 0 and takes one; interruptions by signals are retried.
    int wait() noexcept;
    // Waits up to timeout_ms (monotonic clock) for a unit; 0 when one was taken, ETIMEDOUT
    // when the time ran out, else the error number of the wait.
    int wait_for(unsigned timeout_ms) noexcept;
    // Takes one if the count is above 0, without waiting.
    bool try_wait() noexcept;

private:
    sem_t sem_;
    int status_ = 0;
};

} // namespace platform::sys
