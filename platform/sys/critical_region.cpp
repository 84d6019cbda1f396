#include "sys/critical_region.h"

#include "sys/spin_lock.h"

namespace platform::sys {

bool critical_region::take(execution& self) noexcept {
    execution* expected = nullptr;
    if (!holder_.compare_exchange_strong(expected, &self, std::memory_order_acquire, std::memory_order_relaxed))
        return false;
    depth_ = 1;
    ++self.regions_held;
    return true;
}

bool critical_region::try_enter() noexcept {
    execution& self = current_execution();
    if (holder_.load(std::memory_order_relaxed) == &self) {
        ++depth_;
        return true;
    }
    return take(self);
}

void critical_region::enter() noexcept {
    if (try_enter()) return;
    note_wait(wait_kind::region, this);
    execution& self = current_execution();
    std::unique_lock<std::mutex> hold(wait_lock_);
    waiting_.fetch_add(1, std::memory_order_seq_cst);
    // The holder's leave clears the holder before it looks for waiters, and wakes them under
    // this lock: a wait begun after the check below sees the region free.
    while (!take(self)) freed_.wait(hold);
    waiting_.fetch_sub(1, std::memory_order_relaxed);
}

void critical_region::leave() noexcept {
    execution& self = current_execution();
    // Only the holder leaves: another's leave would end a hold it does not have.
    if (holder_.load(std::memory_order_relaxed) != &self || --depth_ > 0) return;
    --self.regions_held;
    holder_.store(nullptr, std::memory_order_seq_cst);
    if (waiting_.load(std::memory_order_seq_cst) == 0) return;
    {
        std::lock_guard<std::mutex> hold(wait_lock_);
    }
    freed_.notify_all();
}

bool critical_region::held_here() const noexcept {
    return holder_.load(std::memory_order_acquire) == &current_execution();
}

} // namespace platform::sys
