#include "sys/critical_region.h"

#include "sys/spin_lock.h"

namespace platform::sys {

critical_region::critical_region() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex_, &attr);
    pthread_mutexattr_destroy(&attr);
}

critical_region::~critical_region() { pthread_mutex_destroy(&mutex_); }

void critical_region::enter() noexcept {
    if (pthread_mutex_trylock(&mutex_) == 0) return;
    note_wait(wait_kind::region);
    pthread_mutex_lock(&mutex_);
}
bool critical_region::try_enter() noexcept { return pthread_mutex_trylock(&mutex_) == 0; }
void critical_region::leave() noexcept { pthread_mutex_unlock(&mutex_); }

} // namespace platform::sys
