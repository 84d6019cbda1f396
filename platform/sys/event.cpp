#include "sys/event.h"

#include <cerrno>
#include <ctime>

namespace platform::sys {

event::event() noexcept {
    status_ = pthread_mutex_init(&mutex_, nullptr);
    if (status_ != 0) return;
    pthread_condattr_t attr;
    status_ = pthread_condattr_init(&attr);
    if (status_ == 0) {
        status_ = pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
        if (status_ == 0) status_ = pthread_cond_init(&condition_, &attr);
        pthread_condattr_destroy(&attr);
    }
    if (status_ != 0) pthread_mutex_destroy(&mutex_);
}

event::~event() {
    if (status_ != 0) return;
    pthread_cond_destroy(&condition_);
    pthread_mutex_destroy(&mutex_);
}

int event::signal(uint32_t flags) noexcept {
    if (status_ != 0) return status_;
    // Wake under the mutex: a waiter that returns may destroy the event at once, and must
    // not do so while this call still uses the condition variable.
    pthread_mutex_lock(&mutex_);
    flags_ |= flags;
    const int rc = pthread_cond_broadcast(&condition_);
    pthread_mutex_unlock(&mutex_);
    return rc;
}

bool event::wait(uint32_t timeout_ms) noexcept { return wait_for_flags(timeout_ms, true); }
bool event::wait_until_set(uint32_t timeout_ms) noexcept { return wait_for_flags(timeout_ms, false); }

bool event::wait_for_flags(uint32_t timeout_ms, bool clear) noexcept {
    if (status_ != 0) return false;
    timespec deadline{};
    if (timeout_ms != wait_forever) {
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += static_cast<time_t>(timeout_ms / 1000);
        deadline.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
    }
    pthread_mutex_lock(&mutex_);
    int rc = 0;
    // Loop: wake-ups may be spurious, and another waiter may have taken the flags first.
    while (flags_ == 0 && rc == 0) {
        if (timeout_ms == wait_forever)
            rc = pthread_cond_wait(&condition_, &mutex_);
        else
            rc = pthread_cond_timedwait(&condition_, &mutex_, &deadline);
    }
    const bool was_set = flags_ != 0;
    if (was_set && clear) flags_ = 0;
    pthread_mutex_unlock(&mutex_);
    return was_set;
}

} // namespace platform::sys
