#pragma once
// The counting protocol of every shared object: a holder adds one, the holder that takes the
// count back to 0 deletes the object. An object that no holder ever took keeps count 0, so
// stack and member objects pass the check at destruction.
#include <atomic>
#include <cstdint>

#include "base/err/assert.h"

namespace memory {

// For objects used by one thread at a time.
class reference_counter {
public:
    reference_counter() noexcept = default;
    reference_counter(const reference_counter&) noexcept {}
    reference_counter& operator=(const reference_counter&) noexcept { return *this; }
    ~reference_counter() { CORVATH_ASSERT(get_reference_count() == 0); }

    int64_t add_reference() const noexcept { return ++count_; }
    int64_t remove_reference() const noexcept { return --count_; }
    int64_t get_reference_count() const noexcept { return count_; }

private:
    mutable int64_t count_ = 0;
};

// For objects shared between threads: the count changes by atomic adds. An owner that goes
// while others still hold its object may leave the object to them (leave_to_holders): the
// holder that lets go last then learns it from remove_reference_left and deletes the object.
class reference_counter_ex {
public:
    // Added to the count of an object left to its holders; far above any count of holders.
    static constexpr int64_t left_mark = int64_t(1) << 56;

    reference_counter_ex() noexcept = default;
    reference_counter_ex(const reference_counter_ex&) noexcept {}
    reference_counter_ex& operator=(const reference_counter_ex&) noexcept { return *this; }
    ~reference_counter_ex() { CORVATH_ASSERT(get_reference_count() == 0); }

    int64_t add_reference() const noexcept { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    // Release order so the deleting thread sees every write made through other holders.
    int64_t remove_reference() const noexcept {
        const int64_t left = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        return left;
    }
    int64_t get_reference_count() const noexcept { return count_.load(std::memory_order_acquire); }

    // For the owner: true when nobody holds the object (the owner deletes it now); else it is
    // the holders' from now on. Nobody may take a first count of it afterwards.
    bool leave_to_holders() const noexcept {
        int64_t count = count_.load(std::memory_order_acquire);
        while (count != 0)
            if (count_.compare_exchange_weak(count, count + left_mark, std::memory_order_acq_rel,
                                             std::memory_order_acquire))
                return false;
        return true;
    }

protected:
    // remove_reference of an object that may be left to its holders: the count left, and
    // `last` set when this was the last holder of such an object, which deletes it next (its
    // count is cleared for that).
    int64_t remove_reference_left(bool& last) const noexcept {
        const int64_t left = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        last = left == left_mark;
        if (last) count_.store(0, std::memory_order_relaxed);
        return left;
    }

private:
    mutable std::atomic<int64_t> count_{0};
};

} // namespace memory
