#pragma once
// The spin lock and the critical section that the whole system locks with.
#include <atomic>
#include <cstdint>

#include "sys/critical_region.h"
#include "sys/spin_lock.h"

namespace synchronization {

// Short sections that the audio thread and the workers share: the platform spin lock.
using spin_lock = platform::sys::spin_lock;
template <class Lock>
using scoped_lock = platform::sys::scoped_lock<Lock>;

// A re-entrant region that the GUI thread and the loaders share, plus a busy byte that
// other code reads to see that an edit is under way.
class critical_section {
public:
    critical_section() = default;
    critical_section(const critical_section&) = delete;
    critical_section& operator=(const critical_section&) = delete;

    void enter() noexcept {
        region_.enter();
        ++depth_;
        busy_.store(1, std::memory_order_release);
    }
    bool try_enter() noexcept {
        if (!region_.try_enter()) return false;
        ++depth_;
        busy_.store(1, std::memory_order_release);
        return true;
    }
    void leave() noexcept {
        // Only the outermost leave clears the byte: a nested leave still holds the region.
        if (--depth_ == 0) busy_.store(0, std::memory_order_release);
        region_.leave();
    }

    void lock() noexcept { enter(); }
    bool try_lock() noexcept { return try_enter(); }
    void unlock() noexcept { leave(); }

    // 1 while some thread holds the section, 0 otherwise.
    uint8_t is_busy() const noexcept { return busy_.load(std::memory_order_acquire); }

private:
    platform::sys::critical_region region_;
    std::atomic<uint8_t> busy_{0};
    int depth_ = 0; // changed only by the holder
};

} // namespace synchronization
