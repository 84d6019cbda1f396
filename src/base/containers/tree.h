#pragma once
// Trees of owned elements (option menus): every node carries its own child list, whose
// sentinel names the node as parent, so a linked child finds its parent from its neighbours.
#include <cstddef>
#include <memory>
#include <utility>

#include "base/memory/quick_allocator.h"

namespace Container {

class basic_tree_node {
public:
    basic_tree_node() noexcept = default;
    explicit basic_tree_node(basic_tree_node* parent_node) noexcept : parent(parent_node) {}
    basic_tree_node(const basic_tree_node&) = delete;
    basic_tree_node& operator=(const basic_tree_node&) = delete;
    virtual ~basic_tree_node() = default;

    basic_tree_node* prev = this;
    basic_tree_node* next = this;
    basic_tree_node* parent = nullptr;
};

template <class T>
class tree_item_node;

// The ordered children of one node (or of a tree's root when owner is null).
template <class T>
class tree_list {
public:
    using node_type = tree_item_node<T>;

    explicit tree_list(basic_tree_node* owner = nullptr) noexcept : sentinel_(owner) {}
    tree_list(const tree_list&) = delete;
    tree_list& operator=(const tree_list&) = delete;
    ~tree_list() { clear(); }

    bool empty() const noexcept { return sentinel_.next == &sentinel_; }
    std::size_t size() const noexcept {
        std::size_t n = 0;
        for (const basic_tree_node* p = sentinel_.next; p != &sentinel_; p = p->next) ++n;
        return n;
    }
    node_type* first() const noexcept { return as_node(sentinel_.next); }
    node_type* last() const noexcept { return as_node(sentinel_.prev); }
    node_type* next_of(const node_type* n) const noexcept { return as_node(n->next); }
    node_type* prev_of(const node_type* n) const noexcept { return as_node(n->prev); }
    basic_tree_node* owner() const noexcept { return sentinel_.parent; }

    node_type* append(std::unique_ptr<T> item) { return insert_before(nullptr, std::move(item)); }

    // Inserts before p (at the end for null). The new node takes its parent from the node
    // before it, which is the sentinel when it becomes the first child.
    node_type* insert_before(node_type* p, std::unique_ptr<T> item) {
        basic_tree_node* at = p ? static_cast<basic_tree_node*>(p) : &sentinel_;
        alloc_type alloc;
        node_type* n = alloc.allocate(1);
        new (n) node_type(std::move(item));
        n->prev = at->prev;
        n->next = at;
        at->prev->next = n;
        at->prev = n;
        n->parent = n->prev == &sentinel_ ? sentinel_.parent : n->prev->parent;
        return n;
    }

    // Unlinks the node and destroys it with its element and all its children.
    void remove(node_type* n) noexcept {
        n->prev->next = n->next;
        n->next->prev = n->prev;
        alloc_type alloc;
        n->~node_type();
        alloc.deallocate(n, 1);
    }

    void clear() noexcept {
        while (!empty()) remove(first());
    }

private:
    using alloc_type = memory::static_quick_allocator<node_type>;

    node_type* as_node(basic_tree_node* p) const noexcept {
        return p == &sentinel_ ? nullptr : static_cast<node_type*>(p);
    }

    basic_tree_node sentinel_;
};

template <class T>
class tree_item_node : public basic_tree_node {
public:
    explicit tree_item_node(std::unique_ptr<T> item) noexcept : item_(std::move(item)), children_(this) {}
    ~tree_item_node() override { children_.clear(); }

    T* get() const noexcept { return item_.get(); }
    tree_item_node* get_parent() const noexcept { return static_cast<tree_item_node*>(parent); }
    tree_list<T>& children() noexcept { return children_; }
    const tree_list<T>& children() const noexcept { return children_; }

private:
    std::unique_ptr<T> item_;
    tree_list<T> children_;
};

} // namespace Container
