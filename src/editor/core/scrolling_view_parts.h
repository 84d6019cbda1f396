#pragma once
// What the editor's scrolling columns share (the module rack, the mixer's channel row): the
// pool their child nodes come from, one per kind of view, and the way a test makes one of a
// view's members fail while the view is built.
//
// A pool of one kind is made on first use, 256 nodes a block, and lives as long as the process,
// so it outlives every view whose nodes it holds. GUI thread only.
#include <cstddef>
#include <cstdint>
#include <new>

#include "base/err/exception.h"
#include "base/memory/quick_allocator.h"

namespace VST::quendel {

template <class Node>
class view_node_pool {
public:
    using value_type = Node;
    static constexpr uint64_t nodes_per_block = 256;

    view_node_pool() noexcept = default;
    template <class Other>
    view_node_pool(const view_node_pool<Other>&) noexcept {}

    static memory::quick_allocator_impl& pool() {
        // Never freed: a view destroyed at the very end of the process still returns its nodes.
        static memory::quick_allocator_impl* const p = new memory::quick_allocator_impl(sizeof(Node), nodes_per_block, 0);
        return *p;
    }
    Node* allocate(std::size_t n) {
        if (n != 1) throw std::bad_alloc();
        return static_cast<Node*>(pool().allocate());
    }
    void deallocate(Node* node, std::size_t) noexcept { pool().free(node); }
};

// The members of a scrolling view in the order they are built; a test names one, and building
// that member throws, as an allocation or a bitmap can.
enum class view_member : uint8_t { none, child_context, scroll_bar, state };

// The member that fails next; none outside a test. Each failure clears it.
inline thread_local view_member failing_view_member = view_member::none;

// Throws for the member the test chose (and clears the choice); true otherwise, so that it can
// stand in a member's initialiser.
inline bool build_view_member(view_member m, const char* view) {
    if (m != view_member::none && m == failing_view_member) {
        failing_view_member = view_member::none;
        throw err::runtime_error(std::string(view) + ": a member could not be built");
    }
    return true;
}

} // namespace VST::quendel
