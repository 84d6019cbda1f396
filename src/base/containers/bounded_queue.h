#pragma once
// A bounded queue for any number of producers and consumers that never waits and never
// allocates after construction: each slot carries a sequence number that says whose turn it
// is, so a push or a pop claims a slot with one compare-and-swap and publishes it with one
// store. A full queue refuses the push; an empty one the pop. Items leave in the order their
// pushes claimed slots, so one producer's items stay in order.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace Container {

template <class T>
class bounded_queue {
public:
    // The capacity is rounded up to a power of two, at least 2.
    explicit bounded_queue(std::size_t capacity) : mask_(round_up(capacity) - 1), slots_(new slot[mask_ + 1]) {
        for (std::size_t i = 0; i <= mask_; ++i) slots_[i].sequence.store(i, std::memory_order_relaxed);
    }
    bounded_queue(const bounded_queue&) = delete;
    bounded_queue& operator=(const bounded_queue&) = delete;

    std::size_t capacity() const noexcept { return mask_ + 1; }

    bool try_push(const T& item) noexcept {
        std::size_t at = tail_.load(std::memory_order_relaxed);
        for (;;) {
            slot& s = slots_[at & mask_];
            const std::size_t sequence = s.sequence.load(std::memory_order_acquire);
            const auto turn = std::intptr_t(sequence) - std::intptr_t(at);
            if (turn == 0) {
                if (tail_.compare_exchange_weak(at, at + 1, std::memory_order_relaxed)) {
                    s.item = item;
                    s.sequence.store(at + 1, std::memory_order_release);
                    return true;
                }
            } else if (turn < 0) {
                return false; // the slot still holds an item a full lap behind: full
            } else {
                at = tail_.load(std::memory_order_relaxed);
            }
        }
    }

    bool try_pop(T& item) noexcept {
        std::size_t at = head_.load(std::memory_order_relaxed);
        for (;;) {
            slot& s = slots_[at & mask_];
            const std::size_t sequence = s.sequence.load(std::memory_order_acquire);
            const auto turn = std::intptr_t(sequence) - std::intptr_t(at + 1);
            if (turn == 0) {
                if (head_.compare_exchange_weak(at, at + 1, std::memory_order_relaxed)) {
                    item = std::move(s.item);
                    s.sequence.store(at + mask_ + 1, std::memory_order_release);
                    return true;
                }
            } else if (turn < 0) {
                return false; // not yet written: empty
            } else {
                at = head_.load(std::memory_order_relaxed);
            }
        }
    }

    // A hint only while other threads push or pop.
    bool empty() const noexcept {
        return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire);
    }

private:
    struct slot {
        std::atomic<std::size_t> sequence{0};
        T item{};
    };

    static std::size_t round_up(std::size_t n) noexcept {
        std::size_t p = 2;
        while (p < n) p <<= 1;
        return p;
    }

    const std::size_t mask_;
    std::unique_ptr<slot[]> slots_;
    // Apart from each other: producers and consumers do not share a cache line.
    alignas(64) std::atomic<std::size_t> tail_{0};
    alignas(64) std::atomic<std::size_t> head_{0};
};

} // namespace Container
