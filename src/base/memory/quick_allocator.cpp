#include "base/memory/quick_allocator.h"

#include <cstdio>
#include <cstdlib>

#include "base/platform/console.h"

namespace memory {

namespace {

uint64_t round_up_16(uint64_t n) { return (n + 15) & ~uint64_t(15); }

struct size_class_geometry {
    uint64_t size;
    uint64_t blocks_per_chunk;
    uint64_t chunks_at_load;
};

// Every class chunk holds 32 KiB of blocks; the 64-byte class starts large because most
// pooled objects (nodes, notifications, jobs) land in it.
constexpr size_class_geometry k_size_classes[quick_allocator_pools::size_class_count] = {
    {16, 2048, 4}, {32, 1024, 1}, {64, 512, 32}, {128, 256, 4},
    {256, 128, 0}, {512, 64, 0},  {1024, 32, 0},
};

std::size_t size_class_index(uint64_t size) noexcept {
    std::size_t index = 0;
    while (k_size_classes[index].size < size) ++index;
    return index;
}

} // namespace

quick_allocator_impl::quick_allocator_impl(uint64_t element_size, uint64_t blocks_per_chunk,
                                           uint64_t chunks_at_once)
    : element_size_(element_size), block_size_(round_up_16(element_size == 0 ? 1 : element_size)),
      blocks_per_chunk_(blocks_per_chunk == 0 ? 1 : blocks_per_chunk),
      chunk_size_(block_size_ * blocks_per_chunk_ + chunk_header_size) {
    for (uint64_t i = 0; i < chunks_at_once; ++i) grow();
}

quick_allocator_impl::~quick_allocator_impl() {
    const int64_t in_use = get_bytes_in_use();
    if (in_use != 0) {
        char line[160];
        std::snprintf(line, sizeof line, "quick_allocator_impl destructed memory still in use! size:%i count:%i",
                      static_cast<int>(element_size_),
                      static_cast<int>(element_size_ ? in_use / static_cast<int64_t>(element_size_) : 0));
        platform::console_log(line);
    }
    release_all_chunks();
}

void quick_allocator_impl::grow() {
    bytes_reserved_.fetch_add(static_cast<int64_t>(chunk_size_), std::memory_order_relaxed);
    // Heap blocks are 16-byte aligned, and so every block behind the 16-byte header.
    char* chunk = static_cast<char*>(::operator new(chunk_size_));

    void* head = chunks_.load(std::memory_order_relaxed);
    do {
        link_of(chunk) = head;
    } while (!chunks_.compare_exchange_weak(head, chunk, std::memory_order_release, std::memory_order_relaxed));

    char* first = chunk + chunk_header_size;
    char* last = first + (blocks_per_chunk_ - 1) * block_size_;
    for (char* b = first; b != last; b += block_size_) link_of(b) = b + block_size_;

    // The whole chain goes onto the free list in one swap.
    void* free_head = free_list_.load(std::memory_order_relaxed);
    do {
        link_of(last) = free_head;
    } while (!free_list_.compare_exchange_weak(free_head, first, std::memory_order_acq_rel,
                                               std::memory_order_relaxed));
    free_blocks_.fetch_add(static_cast<int64_t>(blocks_per_chunk_), std::memory_order_relaxed);
}

void* quick_allocator_impl::allocate() {
    bytes_in_use_.fetch_add(static_cast<int64_t>(element_size_), std::memory_order_acq_rel);
    for (;;) {
        pop_lock_.lock();
        void* head = free_list_.load(std::memory_order_acquire);
        // Only one thread pops at a time, so a head that changed under us (a push) only
        // makes the swap fail; a block cannot be handed out twice.
        while (head != nullptr) {
            void* next = link_of(head);
            if (free_list_.compare_exchange_weak(head, next, std::memory_order_acq_rel,
                                                 std::memory_order_acquire)) {
                pop_lock_.unlock();
                free_blocks_.fetch_sub(1, std::memory_order_relaxed);
                return head;
            }
        }
        pop_lock_.unlock();
        try {
            grow();
        } catch (...) {
            bytes_in_use_.fetch_sub(static_cast<int64_t>(element_size_), std::memory_order_relaxed);
            throw;
        }
    }
}

void quick_allocator_impl::free(void* block) noexcept {
    if (block == nullptr) return;
    void* head = free_list_.load(std::memory_order_relaxed);
    do {
        link_of(block) = head;
    } while (!free_list_.compare_exchange_weak(head, block, std::memory_order_acq_rel, std::memory_order_relaxed));
    free_blocks_.fetch_add(1, std::memory_order_relaxed);
    // Counted out of use only once the block is back on the list: a release that sees no
    // bytes in use then knows no free is still pushing into a chunk it is about to drop.
    bytes_in_use_.fetch_sub(static_cast<int64_t>(element_size_), std::memory_order_acq_rel);
}

void quick_allocator_impl::release_all_chunks() noexcept {
    pop_lock_.lock();
    free_chunks(detach_chunks());
}

bool quick_allocator_impl::release_all_chunks_if_unused() noexcept {
    pop_lock_.lock();
    // Allocations count themselves in use before they wait for the pop lock we hold.
    if (bytes_in_use_.load(std::memory_order_acquire) != 0) {
        pop_lock_.unlock();
        return false;
    }
    free_chunks(detach_chunks());
    return true;
}

void* quick_allocator_impl::detach_chunks() noexcept {
    void* chunk = chunks_.exchange(nullptr, std::memory_order_acq_rel);
    free_list_.store(nullptr, std::memory_order_release);
    free_blocks_.store(0, std::memory_order_relaxed);
    pop_lock_.unlock();
    return chunk;
}

void quick_allocator_impl::free_chunks(void* chunk) noexcept {
    while (chunk != nullptr) {
        void* next = link_of(chunk);
        ::operator delete(chunk);
        bytes_reserved_.fetch_sub(static_cast<int64_t>(chunk_size_), std::memory_order_relaxed);
        chunk = next;
    }
}

quick_allocator_pools::quick_allocator_pools() {
    pools_.reserve(64);
    for (std::size_t i = 0; i < size_class_count; ++i) {
        const size_class_geometry& g = k_size_classes[i];
        size_classes_[i] = new quick_allocator_impl(g.size, g.blocks_per_chunk, g.chunks_at_load);
        pools_.push_back(size_classes_[i]);
    }
}

quick_allocator_pools::~quick_allocator_pools() {
    for (quick_allocator_impl* pool : pools_) delete pool;
    pools_.clear();
}

quick_allocator_impl& quick_allocator_pools::get(uint64_t block_size, uint64_t blocks_per_chunk,
                                                 uint64_t chunks_at_once) {
    if (block_size <= largest_size_class) return *size_classes_[size_class_index(block_size)];
    auto pool = std::make_unique<quick_allocator_impl>(block_size, blocks_per_chunk, chunks_at_once);
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(lock_);
    pools_.push_back(pool.get());
    return *pool.release();
}

namespace {
// Built before any ordinary static of the program and so destroyed after all of them:
// statics that free pooled blocks in their destructors always find their pool alive.
__attribute__((init_priority(101))) quick_allocator_pools g_pools;
} // namespace

quick_allocator_pools& quick_allocator_pools::instance() noexcept { return g_pools; }

quick_allocator_impl& get_quick_allocator(uint64_t block_size, uint64_t blocks_per_chunk,
                                          uint64_t chunks_at_once) {
    return g_pools.get(block_size, blocks_per_chunk, chunks_at_once);
}

} // namespace memory
