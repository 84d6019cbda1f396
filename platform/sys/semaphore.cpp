#include "sys/semaphore.h"

#include <cerrno>
#include <ctime>

namespace platform::sys {

semaphore::semaphore(unsigned initial_count) noexcept {
    if (sem_init(&sem_, 0, initial_count) != 0) status_ = errno;
}

semaphore::~semaphore() {
    if (status_ == 0) sem_destroy(&sem_);
}

int semaphore::signal() noexcept {
    if (status_ != 0) return status_;
    return sem_post(&sem_) == 0 ? 0 : errno;
}

int semaphore::wait() noexcept {
    if (status_ != 0) return status_;
    while (sem_wait(&sem_) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

int semaphore::wait_for(unsigned timeout_ms) noexcept {
    if (status_ != 0) return status_;
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(timeout_ms / 1000u);
    deadline.tv_nsec += static_cast<long>(timeout_ms % 1000u) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    while (sem_clockwait(&sem_, CLOCK_MONOTONIC, &deadline) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

bool semaphore::try_wait() noexcept {
    if (status_ != 0) return false;
    while (sem_trywait(&sem_) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

} // namespace platform::sys
