#pragma once
// A re-entrant critical region: the owning thread may enter again; others wait without a
// time limit. For data that the GUI thread and the loaders share, never for the audio thread.
#include <pthread.h>

namespace platform::sys {

class critical_region {
public:
    critical_region();
    ~critical_region();
    critical_region(const critical_region&) = delete;
    critical_region& operator=(const critical_region&) = delete;

    void enter() noexcept;
    bool try_enter() noexcept;
    void leave() noexcept;

    // Names kept for scoped_lock and the standard guards.
    void lock() noexcept { enter(); }
    bool try_lock() noexcept { return try_enter(); }
    void unlock() noexcept { leave(); }

private:
    pthread_mutex_t mutex_;
};

} // namespace platform::sys
