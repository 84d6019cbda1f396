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

// For objects shared between threads: the count changes by atomic adds.
class reference_counter_ex {
public:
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

private:
    mutable std::atomic<int64_t> count_{0};
};

} // namespace memory
