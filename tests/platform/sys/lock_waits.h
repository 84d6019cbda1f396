#pragma once
// Counts, while it lives, the waits that spin locks and critical regions report (a wait past the
// short spins, a region found held by another thread): a test that holds a lock learns that
// another thread waits for it, however long that thread took to get there.
#include <atomic>

#include "sys/spin_lock.h"

namespace testing_support {

class lock_waits {
public:
    lock_waits() {
        count().store(0);
        platform::sys::set_wait_observer(&note);
    }
    ~lock_waits() { platform::sys::set_wait_observer(nullptr); }
    lock_waits(const lock_waits&) = delete;
    lock_waits& operator=(const lock_waits&) = delete;

    int heard() const { return count().load(); }

private:
    static std::atomic<int>& count() {
        static std::atomic<int> waits{0};
        return waits;
    }
    static void note(platform::sys::wait_kind, const void*) noexcept { count().fetch_add(1); }
};

} // namespace testing_support
