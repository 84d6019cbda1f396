#pragma once
// A lock-free queue for many producers and a consumer that takes everything at once: pushes
// put a node on the head with compare-and-swap, the consumer swaps the head with null and
// gets the whole chain. No node is ever popped singly, so the head cannot suffer ABA.
#include <atomic>
#include <cstddef>
#include <memory>
#include <utility>

#include "base/memory/reference_counter.h"

namespace Container {

template <class T, class A = std::allocator<T>> class atomic_queue {
public:
    struct node : memory::reference_counter {
        explicit node(const T& v) : value(v) {}
        T value;
        node* next = nullptr;
    };

    // A chain taken out of the queue, in the order it was pushed. Copies share the chain; the
    // last holder of the first node frees every node.
    class value_list {
    public:
        class iterator {
        public:
            explicit iterator(node* at) noexcept : at_(at) {}
            T& operator*() const noexcept { return at_->value; }
            T* operator->() const noexcept { return &at_->value; }
            iterator& operator++() noexcept {
                at_ = at_->next;
                return *this;
            }
            bool operator!=(const iterator& other) const noexcept { return at_ != other.at_; }
            bool operator==(const iterator& other) const noexcept { return at_ == other.at_; }

        private:
            node* at_;
        };

        value_list() noexcept = default;
        value_list(const value_list& other) noexcept : first_(other.first_) {
            if (first_) first_->add_reference();
        }
        value_list& operator=(const value_list& other) noexcept {
            value_list copy(other);
            std::swap(first_, copy.first_);
            return *this;
        }
        ~value_list() {
            if (first_ && first_->remove_reference() == 0) free_chain(first_);
        }

        bool empty() const noexcept { return first_ == nullptr; }
        iterator begin() const noexcept { return iterator(first_); }
        iterator end() const noexcept { return iterator(nullptr); }

    private:
        friend class atomic_queue;
        // Takes a chain in push order and holds its first node.
        explicit value_list(node* first) noexcept : first_(first) {
            if (first_) first_->add_reference();
        }

        node* first_ = nullptr;
    };

    atomic_queue() noexcept = default;
    atomic_queue(const atomic_queue&) = delete;
    atomic_queue& operator=(const atomic_queue&) = delete;
    virtual ~atomic_queue() { free_chain(head_.exchange(nullptr, std::memory_order_acquire)); }

    // Safe from any thread at any time. Only building the copy can fail.
    void push(const T& value) {
        node* n = make_node(value);
        node* head = head_.load(std::memory_order_relaxed);
        do {
            n->next = head;
        } while (!head_.compare_exchange_weak(head, n, std::memory_order_release, std::memory_order_relaxed));
    }

    // Everything pushed so far, oldest first; the queue is empty afterwards.
    value_list take_all() noexcept {
        node* newest = head_.exchange(nullptr, std::memory_order_acquire);
        node* oldest = nullptr;
        while (newest) {
            node* next = newest->next;
            newest->next = oldest;
            oldest = newest;
            newest = next;
        }
        return value_list(oldest);
    }

    bool empty() const noexcept { return head_.load(std::memory_order_acquire) == nullptr; }

private:
    using node_allocator = typename std::allocator_traits<A>::template rebind_alloc<node>;
    using node_traits = std::allocator_traits<node_allocator>;

    static node* make_node(const T& value) {
        node_allocator allocator;
        node* n = node_traits::allocate(allocator, 1);
        try {
            node_traits::construct(allocator, n, value);
        } catch (...) {
            node_traits::deallocate(allocator, n, 1);
            throw;
        }
        return n;
    }

    static void free_chain(node* n) noexcept {
        node_allocator allocator;
        while (n) {
            node* next = n->next;
            node_traits::destroy(allocator, n);
            node_traits::deallocate(allocator, n, 1);
            n = next;
        }
    }

    std::atomic<node*> head_{nullptr};
};

} // namespace Container
