#pragma once
// Pools of fixed-size blocks for the many small objects of the system (list nodes, jobs,
// notifications, buffer headers). Blocks are handed out and taken back through free lists
// changed by compare-and-swap, so the audio thread never waits on a lock a preempted
// thread holds for long, and the heap is touched only when a pool grows by a chunk.
// The size-class pools of the process table also keep a small cache of blocks per thread in
// front of the shared list, so that most allocations and frees touch no shared memory at all.
//
// A chunk's blocks are linked into the free list when the chunk is made, which touches every
// page of it: a live host's audio thread then meets no page it touches for the first time. In
// an offline render (platform::host_is_offline_render), which has no deadline to keep, they are
// carved from their chunk in order as they are first handed out instead, so that a chunk costs
// memory only for the blocks in use.
//
// Built with OBERLUNE_POOL_PLAIN_HEAP defined (the fuzz build), every block is a heap block
// of its own, so the address sanitizer sees an overflow inside a pooled block.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "sys/spin_lock.h"

namespace memory {

class quick_allocator_impl {
public:
    static constexpr uint64_t chunk_header_size = 16;

    quick_allocator_impl(uint64_t element_size, uint64_t blocks_per_chunk, uint64_t chunks_at_once);
    ~quick_allocator_impl();
    quick_allocator_impl(const quick_allocator_impl&) = delete;
    quick_allocator_impl& operator=(const quick_allocator_impl&) = delete;

    void* allocate();
    void free(void* block) noexcept;

    // Adds one chunk of free blocks (owners top pools up ahead of need).
    void grow();

    // Whether the blocks of a chunk made now are carved as they are handed out, not linked.
    bool carves_blocks() const noexcept;

    // Gives every chunk back to the heap. Only for pools without a block in use: blocks
    // still handed out would point into freed memory. The pool grows again when asked.
    // The calling thread's cache of the pool is emptied first; other threads must hold none.
    void release_all_chunks() noexcept;

    // The same, decided and done under the pop lock so that no allocation or free can slip in
    // between the test for blocks in use and the release. True when the chunks went back.
    // Blocks held in another thread's cache keep the chunks (they count as off the list), and
    // so do blocks kept ready for owners.
    bool release_all_chunks_if_unused() noexcept;

    // Blocks one thread keeps of this pool at most; 0 for a pool without thread caches.
    uint32_t get_thread_cache_capacity() const noexcept { return cache_capacity_; }

    uint64_t get_element_size() const noexcept { return element_size_; }
    uint64_t get_block_size() const noexcept { return block_size_; }
    uint64_t get_blocks_per_chunk() const noexcept { return blocks_per_chunk_; }
    uint64_t get_chunk_size() const noexcept { return chunk_size_; }
    // Bytes handed out to callers (blocks waiting in thread caches are not in use).
    int64_t get_bytes_in_use() const noexcept;
    int64_t get_bytes_reserved() const noexcept { return bytes_reserved_.load(std::memory_order_relaxed); }
    // Blocks on the shared list and in every thread's cache of this pool.
    int64_t get_free_blocks() const noexcept;

    // ---- blocks kept ready (kept_blocks) ----------------------------------------------------
    // Every owner's share together.
    int64_t get_kept_blocks() const noexcept { return kept_.load(std::memory_order_relaxed); }
    // Whether the shared list alone holds every share and a thread cache's refill more, so
    // that taking kept blocks grows nothing on any thread.
    bool holds_kept_blocks() const noexcept;
    // Grows the pool until it holds the kept blocks. Allocates: never on the audio thread.
    void top_up_kept_blocks();

private:
    friend class quick_allocator_pools;
    friend struct thread_block_cache;

    void enable_thread_cache(int slot) noexcept;
    // Takes up to `count` blocks off the shared list, growing it as needed; returns how many
    // it got (at least one, or it throws).
    uint32_t pop_shared(void** blocks, uint32_t count);
    // Puts `count` blocks, linked first to last, back on the shared list in one swap.
    void push_shared(void* first, void* last, uint32_t count) noexcept;
    void push_list(void* first, void* last, uint32_t count) noexcept; // the same, uncounted
    void flush_own_cache() noexcept;
    int64_t cached_blocks() const noexcept;
    void* detach_chunks() noexcept; // called with the pop lock held; releases it
    void free_chunks(void* chunk) noexcept;
    static void*& link_of(void* p) noexcept { return *static_cast<void**>(p); }
    // The second word of a chunk's header: the next chunk still to be carved.
    static void*& uncarved_link_of(void* chunk) noexcept { return static_cast<void**>(chunk)[1]; }
    // Called with the pop lock held: up to `count` blocks carved from chunks not yet handed out.
    uint32_t carve(void** blocks, uint32_t count) noexcept;
    friend class kept_blocks;

    std::atomic<void*> chunks_{nullptr};
    std::atomic<void*> free_list_{nullptr};
    const uint64_t element_size_;
    const uint64_t block_size_;
    const uint64_t blocks_per_chunk_;
    const uint64_t chunk_size_;
    int cache_slot_ = -1; // index into every thread's cache, -1 for no cache
    uint32_t cache_capacity_ = 0;
    // Blocks off the shared list: in callers' hands or in thread caches.
    std::atomic<int64_t> blocks_out_{0};
    std::atomic<int64_t> bytes_reserved_{0};
    std::atomic<int64_t> free_blocks_{0}; // on the shared list or still to be carved
    // Under the pop lock: the rest of the chunk being carved, and the chunks after it.
    char* carve_next_ = nullptr;
    char* carve_end_ = nullptr;
    void* uncarved_ = nullptr;
    std::atomic<int64_t> kept_{0};        // the owners' shares of free blocks
    platform::sys::spin_lock pop_lock_;
};

// One owner's share of a pool's free blocks, kept ready for taking them where the pool must not
// grow (the audio thread). Shares add up: a pool topped up (top_up_kept_blocks) holds every
// owner's share at once, so that one owner's reservation is never met by free blocks another
// owner counts on. An owner sets its share (a spare it wants ready) or counts it down and up as
// it takes and gives back blocks (what it has still to take); both are atomic adds, fit for
// the audio thread. The share goes with the object.
class kept_blocks {
public:
    explicit kept_blocks(quick_allocator_impl& pool, int64_t blocks = 0) noexcept;
    ~kept_blocks();
    kept_blocks(const kept_blocks&) = delete;
    kept_blocks& operator=(const kept_blocks&) = delete;

    void set(int64_t blocks) noexcept;
    void add(int64_t blocks) noexcept;
    int64_t get() const noexcept { return blocks_.load(std::memory_order_relaxed); }
    quick_allocator_impl& pool() const noexcept { return *pool_; }

private:
    quick_allocator_impl* pool_;
    std::atomic<int64_t> blocks_;
};

// The process-wide table: seven size-class pools from 16 to 1024 bytes, built when the
// program is loaded, plus one pool per request for a larger size. Only the process table's
// size classes get thread caches (they live as long as any thread may use them).
class quick_allocator_pools {
public:
    static constexpr std::size_t size_class_count = 7;
    static constexpr uint64_t largest_size_class = 1024;

    // A table asked for thread caches gets them only if no other table has them.
    explicit quick_allocator_pools(bool thread_caches = false);
    ~quick_allocator_pools();
    quick_allocator_pools(const quick_allocator_pools&) = delete;
    quick_allocator_pools& operator=(const quick_allocator_pools&) = delete;

    quick_allocator_impl& get(uint64_t block_size, uint64_t blocks_per_chunk, uint64_t chunks_at_once);
    quick_allocator_impl& size_class(std::size_t index) noexcept { return *size_classes_[index]; }

    static quick_allocator_pools& instance() noexcept;

private:
    platform::sys::spin_lock lock_;
    std::vector<quick_allocator_impl*> pools_; // every pool, in order of creation
    quick_allocator_impl* size_classes_[size_class_count];
};

// Makes the calling thread's cache of blocks now (the first pooled allocation of a thread makes
// it otherwise, and making it allocates): for threads that render audio, before they do.
void make_thread_cache() noexcept;

// The pool for blocks of the given size: the size class for up to 1024 bytes (the other
// arguments are then ignored), else a new pool on every call, so callers keep the result.
quick_allocator_impl& get_quick_allocator(uint64_t block_size, uint64_t blocks_per_chunk,
                                          uint64_t chunks_at_once);

// A typed handle: the pool that serves one element size.
class quick_allocator {
public:
    quick_allocator(uint64_t element_size, uint64_t blocks_per_chunk, uint64_t chunks_at_once)
        : pool_(&get_quick_allocator(element_size, blocks_per_chunk, chunks_at_once)),
          element_size_(element_size) {}

    void* allocate() { return pool_->allocate(); }
    void free(void* block) noexcept { pool_->free(block); }
    quick_allocator_impl& pool() const noexcept { return *pool_; }
    uint64_t get_element_size() const noexcept { return element_size_; }

private:
    quick_allocator_impl* pool_;
    uint64_t element_size_;
};

// A stateless allocator for node containers and pooled classes: single objects come from
// the pool of sizeof(T), arrays from the heap.
template <class T>
class static_quick_allocator {
public:
    using value_type = T;

    static_quick_allocator() noexcept = default;
    template <class U>
    static_quick_allocator(const static_quick_allocator<U>&) noexcept {}

    static quick_allocator_impl& pool() {
        static quick_allocator_impl& p = get_quick_allocator(sizeof(T), 256, 8);
        return p;
    }

    T* allocate(std::size_t n) {
        if (n == 1) return static_cast<T*>(pool().allocate());
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n == 1)
            pool().free(p);
        else
            ::operator delete(p);
    }

    template <class U>
    bool operator==(const static_quick_allocator<U>&) const noexcept { return true; }
};

// Fixed blocks of Size elements from a pool of their own, whatever count is asked for.
template <class T, std::size_t Size>
class fix_size_quick_allocator {
public:
    using value_type = T;
    static constexpr std::size_t block_elements = Size;

    fix_size_quick_allocator() noexcept = default;
    template <class U>
    fix_size_quick_allocator(const fix_size_quick_allocator<U, Size>&) noexcept {}
    template <class U>
    struct rebind {
        using other = fix_size_quick_allocator<U, Size>;
    };

    // One chunk to begin with: a process that reads a few headers touches 1 MB of 4 KB pages,
    // not 8; readers in number grow it where they are made.
    static quick_allocator_impl& pool() {
        static quick_allocator_impl& p = get_quick_allocator(Size * sizeof(T), 256, 1);
        return p;
    }

    T* allocate(std::size_t) { return static_cast<T*>(pool().allocate()); }
    void deallocate(T* p, std::size_t) noexcept { pool().free(p); }

    template <class U>
    bool operator==(const fix_size_quick_allocator<U, Size>&) const noexcept { return true; }
};

} // namespace memory

// Routes a class's own allocation to the pool of its size; a derived class of another size
// (which did not declare its own pool) falls back to the heap, and so does its release.
#define CORVATH_POOLED_CLASS(T)                                                                  \
    static void* operator new(std::size_t n) {                                                   \
        if (n == sizeof(T)) return ::memory::static_quick_allocator<T>::pool().allocate();       \
        return ::operator new(n);                                                                \
    }                                                                                            \
    static void operator delete(void* p, std::size_t n) noexcept {                               \
        if (n == sizeof(T))                                                                      \
            ::memory::static_quick_allocator<T>::pool().free(p);                                 \
        else                                                                                     \
            ::operator delete(p);                                                                \
    }
