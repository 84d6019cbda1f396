#pragma once
// A fixed-capacity ring of items, first in first out. It keeps one slot more than its
// capacity: read == write means empty, and the slot after write being read means full, so
// it never allocates after construction. One consumer pops without a lock; producers are
// serialised by their owner's lock. The positions are published with release stores and
// read with acquire loads, so the consumer sees a slot's item once it sees the write
// position past it, and a producer reuses a slot only after the consumer has cleared it.
#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

#include "base/err/exception.h"

namespace Container {

namespace error {

class fifo_stack_overflow : public err::overflow_error {
public:
    using err::overflow_error::overflow_error;
    ~fifo_stack_overflow() override;
};

class fifo_stack_underflow : public err::underflow_error {
public:
    using err::underflow_error::underflow_error;
    ~fifo_stack_underflow() override;
};

} // namespace error

template <class T>
class fifo_stack {
public:
    explicit fifo_stack(std::size_t capacity)
        : slot_count_(slots_for(capacity)), slots_(std::make_unique<T[]>(slot_count_)) {}
    fifo_stack(const fifo_stack&) = delete;
    fifo_stack& operator=(const fifo_stack&) = delete;
    // Items still queued go in queue order.
    ~fifo_stack() { clear(); }

    std::size_t capacity() const noexcept { return slot_count_ - 1; }
    bool empty() const noexcept {
        return read_.load(std::memory_order_acquire) == write_.load(std::memory_order_acquire);
    }
    bool full() const noexcept {
        return next(write_.load(std::memory_order_acquire)) == read_.load(std::memory_order_acquire);
    }
    std::size_t size() const noexcept {
        const std::size_t r = read_.load(std::memory_order_acquire);
        const std::size_t w = write_.load(std::memory_order_acquire);
        return w >= r ? w - r : w + slot_count_ - r;
    }

    // Producer side. A full ring refuses the item and leaves the queued ones as they are.
    void push(T item) {
        const std::size_t w = write_.load(std::memory_order_relaxed);
        const std::size_t after = next(w);
        if (after == read_.load(std::memory_order_acquire))
            throw error::fifo_stack_overflow("fifo_stack::push() stack is full! cannot append anything!");
        slots_[w] = std::move(item);
        write_.store(after, std::memory_order_release);
    }

    // Consumer side: takes the oldest item and leaves its slot empty.
    T pop() {
        const std::size_t r = read_.load(std::memory_order_relaxed);
        if (r == write_.load(std::memory_order_acquire))
            throw error::fifo_stack_underflow("fifo_stack::pop() stack is empty! cannot return anything!");
        T item = std::move(slots_[r]);
        slots_[r] = T();
        read_.store(next(r), std::memory_order_release);
        return item;
    }

    // Consumer side: drops every queued item, oldest first.
    void clear() noexcept {
        while (!empty()) pop();
    }

private:
    static std::size_t slots_for(std::size_t capacity) {
        if (capacity + 1 == 0) throw std::bad_array_new_length();
        return capacity + 1;
    }
    std::size_t next(std::size_t position) const noexcept {
        return position + 1 == slot_count_ ? 0 : position + 1;
    }

    const std::size_t slot_count_;
    std::unique_ptr<T[]> slots_;
    std::atomic<std::size_t> read_{0};
    std::atomic<std::size_t> write_{0};
};

} // namespace Container
