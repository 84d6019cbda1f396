#include "base/memory/quick_allocator.h"

#include <algorithm>
#include <cstdio>
#include <pthread.h>
#include <cstdlib>

#include "base/platform/console.h"
#include "base/platform/process.h"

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

// --- the per-thread caches ---------------------------------------------------------------

// Each thread keeps, per size class, a stack of free blocks that only it touches. It takes
// half a stack from the shared list when empty and gives half back when full, so the shared
// list and its pop lock see one visit per batch. Counts are atomics only so that statistics
// can read them from other threads; the owner alone writes them.
struct thread_block_cache {
    static constexpr uint32_t max_blocks = 128;

    struct slot {
        std::atomic<uint32_t> count{0};
        void* blocks[max_blocks] = {};
    };

    // Trivially destructible and constant-initialised: a thread-local of this type needs no
    // exit record, which the C library would allocate at the thread's first use (its audio
    // thread's first block). The thread-specific key's destructor flushes it instead.
    constexpr thread_block_cache() noexcept = default;
    thread_block_cache(const thread_block_cache&) = delete;
    thread_block_cache& operator=(const thread_block_cache&) = delete;

    // Joins the list of live caches; close (at thread exit) flushes and leaves it.
    void open() noexcept;
    static void close(void* cache) noexcept;
    void flush(quick_allocator_impl& pool, uint32_t keep) noexcept;

    slot slots[quick_allocator_pools::size_class_count];
    thread_block_cache* next = nullptr;
    thread_block_cache* previous = nullptr;
};

namespace {

// Every live cache, for the statistics. The lock is never taken on the fast path.
platform::sys::spin_lock g_caches_lock;
thread_block_cache* g_caches = nullptr;
quick_allocator_impl* g_cached_pools[quick_allocator_pools::size_class_count] = {};
std::atomic<bool> g_thread_caches_taken{false};

// The default TLS model: an initial-exec variable marks the whole shared object as needing
// static TLS, and a host then cannot dlopen Oberlune.so at all (its TLS is far larger than the
// loader's spare static block). Programs get the fast model from the linker anyway.
thread_local thread_block_cache* t_cache = nullptr;
// Set once the thread's cache is gone (thread exit): later frees go to the shared lists.
thread_local bool t_cache_gone = false;

constinit thread_local thread_block_cache t_own_cache;

// Created at the first allocation anywhere, long before an audio thread allocates. A key below
// the first 32 of the process is set without allocating (glibc keeps those in the thread).
struct exit_key {
    pthread_key_t key{};
    bool made = pthread_key_create(&key, &thread_block_cache::close) == 0;
};

thread_block_cache* make_cache() noexcept {
    static const exit_key exit;
    // Without a flush at thread exit the thread keeps no cache: its blocks go to the shared lists.
    if (!exit.made || pthread_setspecific(exit.key, &t_own_cache) != 0) {
        t_cache_gone = true;
        return nullptr;
    }
    t_own_cache.open();
    return &t_own_cache;
}

[[maybe_unused]] inline thread_block_cache* current_cache() noexcept {
    thread_block_cache* cache = t_cache;
    if (cache != nullptr) [[likely]]
        return cache;
    return t_cache_gone ? nullptr : make_cache();
}

} // namespace

void thread_block_cache::open() noexcept {
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(g_caches_lock);
    next = g_caches;
    if (next != nullptr) next->previous = this;
    g_caches = this;
    t_cache = this;
}

void thread_block_cache::close(void* own) noexcept {
    auto* cache = static_cast<thread_block_cache*>(own);
    t_cache = nullptr;
    t_cache_gone = true;
    for (quick_allocator_impl* pool : g_cached_pools)
        if (pool != nullptr) cache->flush(*pool, 0);
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(g_caches_lock);
    if (cache->previous != nullptr)
        cache->previous->next = cache->next;
    else
        g_caches = cache->next;
    if (cache->next != nullptr) cache->next->previous = cache->previous;
}

void thread_block_cache::flush(quick_allocator_impl& pool, uint32_t keep) noexcept {
    slot& s = slots[pool.cache_slot_];
    const uint32_t count = s.count.load(std::memory_order_relaxed);
    if (count <= keep) return;
    // Counted out of the cache before they reach the list: statistics may see a block as in
    // use for a moment, never as free twice.
    s.count.store(keep, std::memory_order_relaxed);
    for (uint32_t i = keep; i + 1 < count; ++i) quick_allocator_impl::link_of(s.blocks[i]) = s.blocks[i + 1];
    pool.push_shared(s.blocks[keep], s.blocks[count - 1], count - keep);
}

// --- the pool --------------------------------------------------------------------------------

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

void quick_allocator_impl::enable_thread_cache(int slot) noexcept {
    cache_slot_ = slot;
    // About 8 KiB of blocks per thread and class, between 8 and 128 blocks.
    cache_capacity_ = static_cast<uint32_t>(
        std::clamp<uint64_t>(8192 / block_size_, 8, thread_block_cache::max_blocks));
}

bool quick_allocator_impl::carves_blocks() const noexcept { return platform::host_is_offline_render(); }

void quick_allocator_impl::grow() {
    bytes_reserved_.fetch_add(static_cast<int64_t>(chunk_size_), std::memory_order_relaxed);
    // Heap blocks are 16-byte aligned, and so every block behind the 16-byte header.
    char* chunk = static_cast<char*>(::operator new(chunk_size_));

    void* head = chunks_.load(std::memory_order_relaxed);
    do {
        link_of(chunk) = head;
    } while (!chunks_.compare_exchange_weak(head, chunk, std::memory_order_release, std::memory_order_relaxed));

    if (carves_blocks()) {
        pop_lock_.lock();
        uncarved_link_of(chunk) = uncarved_;
        uncarved_ = chunk;
        free_blocks_.fetch_add(static_cast<int64_t>(blocks_per_chunk_), std::memory_order_relaxed);
        pop_lock_.unlock();
        return;
    }
    char* first = chunk + chunk_header_size;
    char* last = first + (blocks_per_chunk_ - 1) * block_size_;
    for (char* b = first; b != last; b += block_size_) link_of(b) = b + block_size_;
    push_list(first, last, static_cast<uint32_t>(blocks_per_chunk_));
}

uint32_t quick_allocator_impl::carve(void** blocks, uint32_t count) noexcept {
    uint32_t carved = 0;
    while (carved < count) {
        if (carve_next_ == carve_end_) {
            if (uncarved_ == nullptr) break;
            char* chunk = static_cast<char*>(uncarved_);
            uncarved_ = uncarved_link_of(chunk);
            carve_next_ = chunk + chunk_header_size;
            carve_end_ = carve_next_ + blocks_per_chunk_ * block_size_;
        }
        blocks[carved++] = carve_next_;
        carve_next_ += block_size_;
    }
    free_blocks_.fetch_sub(carved, std::memory_order_relaxed);
    return carved;
}

void* quick_allocator_impl::allocate() {
#ifdef OBERLUNE_POOL_PLAIN_HEAP
    blocks_out_.fetch_add(1, std::memory_order_relaxed);
    try {
        return ::operator new(element_size_ == 0 ? 1 : element_size_);
    } catch (...) {
        blocks_out_.fetch_sub(1, std::memory_order_relaxed);
        throw;
    }
#else
    if (cache_slot_ >= 0) {
        if (thread_block_cache* cache = current_cache()) {
            thread_block_cache::slot& s = cache->slots[cache_slot_];
            uint32_t count = s.count.load(std::memory_order_relaxed);
            if (count == 0) {
                count = pop_shared(s.blocks, cache_capacity_ / 2);
                s.count.store(count, std::memory_order_relaxed);
            }
            --count;
            s.count.store(count, std::memory_order_relaxed);
            return s.blocks[count];
        }
    }
    void* block;
    pop_shared(&block, 1);
    return block;
#endif
}

void quick_allocator_impl::free(void* block) noexcept {
    if (block == nullptr) return;
#ifdef OBERLUNE_POOL_PLAIN_HEAP
    ::operator delete(block);
    blocks_out_.fetch_sub(1, std::memory_order_relaxed);
#else
    if (cache_slot_ >= 0) {
        if (thread_block_cache* cache = current_cache()) {
            thread_block_cache::slot& s = cache->slots[cache_slot_];
            uint32_t count = s.count.load(std::memory_order_relaxed);
            if (count == cache_capacity_) {
                cache->flush(*this, cache_capacity_ / 2);
                count = cache_capacity_ / 2;
            }
            s.blocks[count] = block;
            s.count.store(count + 1, std::memory_order_relaxed);
            return;
        }
    }
    push_shared(block, block, 1);
#endif
}

uint32_t quick_allocator_impl::pop_shared(void** blocks, uint32_t count) {
    // Counted off the list before waiting for the pop lock: a release that holds the lock and
    // sees nothing out then knows no allocation is about to take a block of its chunks.
    blocks_out_.fetch_add(count, std::memory_order_acq_rel);
    uint32_t got = 0;
    while (got < count) {
        pop_lock_.lock();
        void* head = free_list_.load(std::memory_order_acquire);
        // Only one thread pops at a time, and pushes only add in front of the head, so the
        // chain behind a head stays as it is; a changed head (a push) only makes the swap fail.
        while (head != nullptr) {
            uint32_t taken = 0;
            void* next = head;
            while (next != nullptr && got + taken < count) {
                blocks[got + taken++] = next;
                next = link_of(next);
            }
            if (free_list_.compare_exchange_weak(head, next, std::memory_order_acq_rel,
                                                 std::memory_order_acquire)) {
                got += taken;
                free_blocks_.fetch_sub(taken, std::memory_order_relaxed);
                break;
            }
        }
        if (got < count) got += carve(blocks + got, count - got);
        pop_lock_.unlock();
        if (got == count) break;
        try {
            grow();
        } catch (...) {
            blocks_out_.fetch_sub(count - got, std::memory_order_relaxed);
            if (got != 0) return got; // the caller can work with what it has
            throw;
        }
    }
    return got;
}

void quick_allocator_impl::push_list(void* first, void* last, uint32_t count) noexcept {
    void* head = free_list_.load(std::memory_order_relaxed);
    do {
        link_of(last) = head;
    } while (!free_list_.compare_exchange_weak(head, first, std::memory_order_acq_rel, std::memory_order_relaxed));
    free_blocks_.fetch_add(count, std::memory_order_relaxed);
}

void quick_allocator_impl::push_shared(void* first, void* last, uint32_t count) noexcept {
    push_list(first, last, count);
    // Counted back only once the blocks are on the list: a release that sees nothing out
    // then knows no free is still pushing into a chunk it is about to drop.
    blocks_out_.fetch_sub(count, std::memory_order_acq_rel);
}

void quick_allocator_impl::flush_own_cache() noexcept {
    if (cache_slot_ < 0 || t_cache == nullptr) return;
    t_cache->flush(*this, 0);
}

int64_t quick_allocator_impl::cached_blocks() const noexcept {
    if (cache_slot_ < 0) return 0;
    int64_t sum = 0;
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(g_caches_lock);
    for (const thread_block_cache* c = g_caches; c != nullptr; c = c->next)
        sum += c->slots[cache_slot_].count.load(std::memory_order_relaxed);
    return sum;
}

int64_t quick_allocator_impl::get_bytes_in_use() const noexcept {
    const int64_t out = blocks_out_.load(std::memory_order_relaxed) - cached_blocks();
    return out * static_cast<int64_t>(element_size_);
}

int64_t quick_allocator_impl::get_free_blocks() const noexcept {
    return free_blocks_.load(std::memory_order_relaxed) + cached_blocks();
}

bool quick_allocator_impl::holds_kept_blocks() const noexcept {
    // A thread whose cache is empty takes half a cache at once; a few threads may do so while
    // the kept blocks are taken.
    const int64_t kept = get_kept_blocks();
    if (kept <= 0) return true;
    const int64_t refills = 4 * int64_t(cache_capacity_);
    return free_blocks_.load(std::memory_order_relaxed) >= kept + refills;
}

void quick_allocator_impl::top_up_kept_blocks() {
    while (!holds_kept_blocks()) grow();
}

kept_blocks::kept_blocks(quick_allocator_impl& pool, int64_t blocks) noexcept : pool_(&pool), blocks_(blocks) {
    pool_->kept_.fetch_add(blocks, std::memory_order_relaxed);
}

kept_blocks::~kept_blocks() { pool_->kept_.fetch_sub(blocks_.load(std::memory_order_relaxed), std::memory_order_relaxed); }

void kept_blocks::set(int64_t blocks) noexcept {
    pool_->kept_.fetch_add(blocks - blocks_.exchange(blocks, std::memory_order_relaxed), std::memory_order_relaxed);
}

void kept_blocks::add(int64_t blocks) noexcept {
    blocks_.fetch_add(blocks, std::memory_order_relaxed);
    pool_->kept_.fetch_add(blocks, std::memory_order_relaxed);
}

void quick_allocator_impl::release_all_chunks() noexcept {
    flush_own_cache();
    pop_lock_.lock();
    free_chunks(detach_chunks());
}

bool quick_allocator_impl::release_all_chunks_if_unused() noexcept {
    if (get_kept_blocks() > 0) return false;
    flush_own_cache();
    pop_lock_.lock();
    // Allocations count their blocks out before they wait for the pop lock we hold, and
    // blocks in any thread's cache count as out.
    if (blocks_out_.load(std::memory_order_acquire) != 0) {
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
    carve_next_ = carve_end_ = nullptr;
    uncarved_ = nullptr;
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

quick_allocator_pools::quick_allocator_pools(bool thread_caches) {
    pools_.reserve(64);
    // Thread caches are indexed by size class, so only one table may own them.
    const bool cached = thread_caches && !g_thread_caches_taken.exchange(true);
    // A child forked while another thread held the registry lock would wait for it forever
    // the first time one of its threads makes a cache: forks happen between holds.
    if (cached)
        pthread_atfork([] { g_caches_lock.lock(); }, [] { g_caches_lock.unlock(); },
                       [] { g_caches_lock.unlock(); });
    for (std::size_t i = 0; i < size_class_count; ++i) {
        const size_class_geometry& g = k_size_classes[i];
        size_classes_[i] = new quick_allocator_impl(g.size, g.blocks_per_chunk, g.chunks_at_load);
        pools_.push_back(size_classes_[i]);
        if (cached) {
            size_classes_[i]->enable_thread_cache(static_cast<int>(i));
            g_cached_pools[i] = size_classes_[i];
        }
    }
}

// A pool whose blocks are still in use when its table goes is kept with its chunks for the rest
// of the process: what lives in its blocks stays valid and reachable. The process table keeps
// every pool: at the exit of a host that never closed its plug-ins their threads may still run
// and look into any pool, in use or not.
quick_allocator_pools::~quick_allocator_pools() {
    static std::vector<quick_allocator_impl*>* kept = nullptr;
    const bool process_table = this == &instance();
    for (quick_allocator_impl* pool : pools_) {
        if (!process_table && pool->get_bytes_in_use() == 0) continue;
        if (kept == nullptr) kept = new std::vector<quick_allocator_impl*>();
        kept->push_back(pool);
    }
    const auto is_kept = [](const quick_allocator_impl* pool) {
        return kept != nullptr && std::find(kept->begin(), kept->end(), pool) != kept->end();
    };
    for (quick_allocator_impl*& pool : g_cached_pools)
        for (quick_allocator_impl* own : size_classes_)
            if (pool == own && !is_kept(own)) pool = nullptr;
    for (quick_allocator_impl* pool : pools_)
        if (!is_kept(pool)) delete pool;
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
__attribute__((init_priority(101))) quick_allocator_pools g_pools(true);
} // namespace

quick_allocator_pools& quick_allocator_pools::instance() noexcept { return g_pools; }

void make_thread_cache() noexcept {
#ifndef OBERLUNE_POOL_PLAIN_HEAP
    if (g_thread_caches_taken.load(std::memory_order_relaxed)) current_cache();
#endif
}

quick_allocator_impl& get_quick_allocator(uint64_t block_size, uint64_t blocks_per_chunk,
                                          uint64_t chunks_at_once) {
    return g_pools.get(block_size, blocks_per_chunk, chunks_at_once);
}

} // namespace memory
