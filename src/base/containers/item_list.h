#pragma once
// Doubly linked rings around a sentinel. Each node is a small polymorphic object that holds
// one element and decides by its holder whether it owns it (std::unique_ptr), counts it
// (memory::intrusive_ptr), only points at it (memory::weak_ptr) or stores it inline
// (item_node_ex). Nodes come from quick-allocator pools, so list changes on the audio
// thread take nothing from the heap.
#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>

#include "base/memory/intrusive_ptr.h"
#include "base/memory/quick_allocator.h"

namespace Container {

class basic_node {
public:
    basic_node() noexcept = default;
    basic_node(const basic_node&) = delete;
    basic_node& operator=(const basic_node&) = delete;
    virtual ~basic_node() = default;

    basic_node* prev = this;
    basic_node* next = this;
};

// One element held through Holder.
template <class T, class Holder>
class item_node : public basic_node {
public:
    using value_type = T;
    using holder_type = Holder;

    explicit item_node(Holder item) noexcept : item_(std::move(item)) {}

    T* get() const noexcept { return item_.get(); }
    Holder& holder() noexcept { return item_; }

private:
    Holder item_;
};

// One element stored in the node itself.
template <class T>
class item_node_ex : public basic_node {
public:
    using value_type = T;

    template <class... Args>
    explicit item_node_ex(Args&&... args) : item_(std::forward<Args>(args)...) {}

    T* get() noexcept { return &item_; }
    const T* get() const noexcept { return &item_; }

private:
    T item_;
};

template <class T>
using owning_node = item_node<T, std::unique_ptr<T>>;
template <class T>
using counting_node = item_node<T, memory::intrusive_ptr<T>>;
template <class T>
using pointing_node = item_node<T, memory::weak_ptr<T>>;

template <class T, class Node, class Alloc = memory::static_quick_allocator<Node>>
class item_list_ex {
public:
    using node_type = Node;
    using value_type = T;

    template <class V, class N>
    class basic_iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = V*;
        using reference = V&;

        basic_iterator() noexcept = default;
        explicit basic_iterator(N* n) noexcept : node_(n) {}

        V& operator*() const noexcept { return *static_cast<Node*>(node_)->get(); }
        V* operator->() const noexcept { return static_cast<Node*>(node_)->get(); }
        basic_iterator& operator++() noexcept {
            node_ = node_->next;
            return *this;
        }
        basic_iterator operator++(int) noexcept {
            basic_iterator old = *this;
            node_ = node_->next;
            return old;
        }
        basic_iterator& operator--() noexcept {
            node_ = node_->prev;
            return *this;
        }
        bool operator==(const basic_iterator& other) const noexcept { return node_ == other.node_; }

        // The node behind the iterator; end() is the sentinel, which is no Node.
        basic_node* link() const noexcept { return node_; }
        Node* node() const noexcept { return static_cast<Node*>(node_); }

    private:
        N* node_ = nullptr;
    };
    using iterator = basic_iterator<T, basic_node>;
    using const_iterator = basic_iterator<const T, basic_node>;

    item_list_ex() noexcept = default;
    item_list_ex(const item_list_ex&) = delete;
    item_list_ex& operator=(const item_list_ex&) = delete;
    virtual ~item_list_ex() { clear(); }

    iterator begin() noexcept { return iterator(sentinel_.next); }
    iterator end() noexcept { return iterator(&sentinel_); }
    const_iterator begin() const noexcept { return const_iterator(sentinel_.next); }
    const_iterator end() const noexcept { return const_iterator(const_cast<basic_node*>(&sentinel_)); }

    bool empty() const noexcept { return sentinel_.next == &sentinel_; }
    std::size_t size() const noexcept {
        std::size_t n = 0;
        for (const basic_node* p = sentinel_.next; p != &sentinel_; p = p->next) ++n;
        return n;
    }
    T& front() noexcept { return *begin(); }
    T& back() noexcept { return *iterator(sentinel_.prev); }
    Node* first_node() noexcept { return empty() ? nullptr : static_cast<Node*>(sentinel_.next); }
    Node* last_node() noexcept { return empty() ? nullptr : static_cast<Node*>(sentinel_.prev); }

    // Builds a node from the arguments (a holder, or the inline value's arguments).
    template <class... Args>
    iterator push_back(Args&&... args) {
        return insert(end(), std::forward<Args>(args)...);
    }
    template <class... Args>
    iterator push_front(Args&&... args) {
        return insert(begin(), std::forward<Args>(args)...);
    }
    template <class... Args>
    iterator insert(iterator before, Args&&... args) {
        Node* n = make_node(std::forward<Args>(args)...);
        link_before(before.link(), n);
        return iterator(n);
    }

    // Unlinks the node and destroys it with its holder; returns the position after it.
    iterator erase(iterator position) noexcept {
        basic_node* n = position.link();
        basic_node* after = n->next;
        unlink(n);
        destroy_node(static_cast<Node*>(n));
        return iterator(after);
    }
    void pop_front() noexcept {
        if (!empty()) erase(begin());
    }
    void clear() noexcept {
        while (!empty()) erase(begin());
    }

    // Moves a node between lists of one node type without touching its element: unlink
    // takes it out of whatever list holds it (the caller then owns the node), link puts a
    // loose node in front of the position.
    static Node* unlink_node(iterator position) noexcept {
        basic_node* n = position.link();
        unlink(n);
        return static_cast<Node*>(n);
    }
    iterator link_node(iterator before, Node* n) noexcept {
        link_before(before.link(), n);
        return iterator(n);
    }
    // Moves the node at position (of other, or of this list) to just before `before`; other's
    // end() moves nothing. Nothing is allocated or destroyed, so a list guarded by a spin lock
    // can take nodes built outside the lock.
    void splice(iterator before, item_list_ex& other, iterator position) noexcept {
        if (position == other.end() || position == before) return;
        link_node(before, unlink_node(position));
    }
    // Moves every node of other, in order, to just before `before`. A list spliced into itself
    // stays as it is.
    void splice(iterator before, item_list_ex& other) noexcept {
        if (&other == this) return;
        while (!other.empty()) splice(before, other, other.begin());
    }

    // Finds the node holding this element, or end().
    iterator find(const T* element) noexcept {
        for (iterator it = begin(); it != end(); ++it)
            if (&*it == element) return it;
        return end();
    }

private:
    template <class... Args>
    Node* make_node(Args&&... args) {
        Alloc alloc;
        Node* n = alloc.allocate(1);
        try {
            new (n) Node(std::forward<Args>(args)...);
        } catch (...) {
            alloc.deallocate(n, 1);
            throw;
        }
        return n;
    }
    static void destroy_node(Node* n) noexcept {
        Alloc alloc;
        n->~Node();
        alloc.deallocate(n, 1);
    }
    static void link_before(basic_node* p, basic_node* n) noexcept {
        n->prev = p->prev;
        n->next = p;
        p->prev->next = n;
        p->prev = n;
    }
    static void unlink(basic_node* n) noexcept {
        n->prev->next = n->next;
        n->next->prev = n->prev;
        n->prev = n->next = n;
    }

    basic_node sentinel_;
};

// The common shapes: a list that owns its elements, one that counts them, one that points.
template <class T>
using owning_list = item_list_ex<T, owning_node<T>>;
template <class T>
using counting_list = item_list_ex<T, counting_node<T>>;
template <class T>
using pointing_list = item_list_ex<T, pointing_node<T>>;
template <class T>
using value_list = item_list_ex<T, item_node_ex<T>>;

} // namespace Container
