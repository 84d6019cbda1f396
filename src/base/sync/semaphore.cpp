#include "base/sync/semaphore.h"

#include "base/sync/errors.h"

namespace synchronization {

semaphore::semaphore(unsigned initial_count) : semaphore_(initial_count) {
    if (const int rc = semaphore_.status(); rc != 0)
        throw error::semaphore_runtime_error("semaphore::semaphore() semaphore_create failed", rc);
}

void semaphore::signal() {
    if (const int rc = semaphore_.signal(); rc != 0)
        throw error::semaphore_signal_error("semaphore::signal() semaphore_signal failed!", rc);
}

} // namespace synchronization
