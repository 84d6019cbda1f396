#include "base/memory/quick_allocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/memory/dynamic_memory.h"

namespace {

using memory::quick_allocator_impl;

TEST(QuickAllocator, SizeClassChoice) {
    struct row {
        uint64_t size;
        uint64_t class_size;
    } rows[] = {{0, 16},   {1, 16},   {16, 16},   {17, 32},   {32, 32},    {33, 64},
                {40, 64},  {64, 64},  {65, 128},  {128, 128}, {129, 256},  {256, 256},
                {257, 512}, {512, 512}, {513, 1024}, {1024, 1024}};
    for (const row& r : rows) {
        quick_allocator_impl& pool = memory::get_quick_allocator(r.size, 256, 8);
        EXPECT_EQ(pool.get_element_size(), r.class_size) << "size " << r.size;
    }
    quick_allocator_impl& a = memory::get_quick_allocator(40, 256, 8);
    EXPECT_EQ(&a, &memory::get_quick_allocator(33, 1, 1));
    EXPECT_EQ(&a, &memory::get_quick_allocator(64, 99, 99));
    EXPECT_EQ(a.get_blocks_per_chunk(), 512u) << "class geometry ignores the caller's numbers";
}

TEST(QuickAllocator, LargeSizesGetANewPoolOnEveryCall) {
    quick_allocator_impl& a = memory::get_quick_allocator(4096, 2, 1);
    quick_allocator_impl& b = memory::get_quick_allocator(4096, 2, 1);
    EXPECT_NE(&a, &b);
    EXPECT_EQ(a.get_element_size(), 4096u);
    EXPECT_EQ(a.get_chunk_size(), 2u * 4096 + 16);
}

TEST(QuickAllocator, TableGeometryAndChunksAtLoad) {
    memory::quick_allocator_pools table;
    struct row {
        uint64_t size, blocks_per_chunk, chunks;
    } rows[] = {{16, 2048, 4}, {32, 1024, 1}, {64, 512, 32}, {128, 256, 4},
                {256, 128, 0}, {512, 64, 0},  {1024, 32, 0}};
    int64_t total = 0;
    for (std::size_t i = 0; i < 7; ++i) {
        quick_allocator_impl& pool = table.size_class(i);
        EXPECT_EQ(pool.get_element_size(), rows[i].size);
        EXPECT_EQ(pool.get_block_size(), rows[i].size);
        EXPECT_EQ(pool.get_blocks_per_chunk(), rows[i].blocks_per_chunk);
        EXPECT_EQ(pool.get_chunk_size(), 32784u);
        EXPECT_EQ(pool.get_bytes_reserved(), int64_t(rows[i].chunks * 32784));
        EXPECT_EQ(pool.get_free_blocks(), int64_t(rows[i].chunks * rows[i].blocks_per_chunk));
        EXPECT_EQ(pool.get_bytes_in_use(), 0);
        total += pool.get_bytes_reserved();
    }
    EXPECT_EQ(total, 41 * 32784);
}

TEST(QuickAllocator, BlocksAreAlignedAndGrowthAddsExactlyOneChunk) {
    quick_allocator_impl pool(40, 4, 1);
    EXPECT_EQ(pool.get_block_size(), 48u);
    EXPECT_EQ(pool.get_chunk_size(), 4u * 48 + 16);
    std::vector<void*> blocks;
    for (int i = 0; i < 4; ++i) blocks.push_back(pool.allocate());
    EXPECT_EQ(pool.get_bytes_reserved(), int64_t(pool.get_chunk_size()));
    EXPECT_EQ(pool.get_free_blocks(), 0);

    blocks.push_back(pool.allocate());
    EXPECT_EQ(pool.get_bytes_reserved(), int64_t(2 * pool.get_chunk_size()));
    EXPECT_EQ(pool.get_free_blocks(), 3);
    EXPECT_EQ(pool.get_bytes_in_use(), 5 * 40);
    for (void* b : blocks) EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
    EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), blocks.size());

    for (void* b : blocks) pool.free(b);
    EXPECT_EQ(pool.get_bytes_in_use(), 0);
    EXPECT_EQ(pool.get_free_blocks(), 8);
}

TEST(QuickAllocator, ReleasedPoolGrowsAgain) {
    quick_allocator_impl pool(64, 8, 2);
    pool.release_all_chunks();
    EXPECT_EQ(pool.get_bytes_reserved(), 0);
    EXPECT_EQ(pool.get_free_blocks(), 0);
    void* b = pool.allocate();
    EXPECT_EQ(pool.get_bytes_reserved(), int64_t(pool.get_chunk_size()));
    pool.free(b);
}

// Each thread allocates a batch; then the next thread frees it while allocating its own.
void hand_blocks_between_threads(quick_allocator_impl& pool) {
    constexpr int threads = 4;
    constexpr int rounds = 2000;
    const int64_t in_use_before = pool.get_bytes_in_use();
    std::vector<std::vector<void*>> handed(threads);

    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < rounds; ++i) {
                void* b = pool.allocate();
                *static_cast<int*>(b) = t; // the block is ours alone
                handed[t].push_back(b);
            }
        });
    }
    for (auto& w : workers) w.join();
    std::set<void*> all;
    for (auto& h : handed) all.insert(h.begin(), h.end());
    EXPECT_EQ(all.size(), std::size_t(threads) * rounds) << "a block was handed out twice";
    EXPECT_EQ(pool.get_bytes_in_use() - in_use_before, int64_t(threads) * rounds * int64_t(pool.get_element_size()));

    workers.clear();
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (void* b : handed[(t + 1) % threads]) pool.free(b);
            for (int i = 0; i < rounds / 2; ++i) pool.free(pool.allocate());
        });
    }
    for (auto& w : workers) w.join();
    EXPECT_EQ(pool.get_bytes_in_use(), in_use_before);
    // Every block of every chunk is either in use or free (on the list or in a live cache).
    const int64_t blocks = pool.get_bytes_reserved() / int64_t(pool.get_chunk_size()) * int64_t(pool.get_blocks_per_chunk());
    EXPECT_EQ(pool.get_free_blocks() + in_use_before / int64_t(pool.get_element_size()), blocks);
}

TEST(QuickAllocator, BlocksFreedOnOtherThreadsComeBack) {
    quick_allocator_impl pool(64, 64, 1);
    EXPECT_EQ(pool.get_thread_cache_capacity(), 0u) << "a pool of its own has no thread caches";
    hand_blocks_between_threads(pool);
}

// --- the thread caches of the size classes ----------------------------------------------------

TEST(QuickAllocatorThreadCache, SizeClassesHaveCachesOfAboutEightKilobytes) {
    struct row {
        uint64_t size;
        uint32_t capacity;
    } rows[] = {{16, 128}, {32, 128}, {64, 128}, {128, 64}, {256, 32}, {512, 16}, {1024, 8}};
    for (const row& r : rows)
        EXPECT_EQ(memory::get_quick_allocator(r.size, 1, 1).get_thread_cache_capacity(), r.capacity) << r.size;
    memory::quick_allocator_pools second(true);
    EXPECT_EQ(second.size_class(2).get_thread_cache_capacity(), 0u) << "only the process table has caches";
}

TEST(QuickAllocatorThreadCache, BlocksCrossingThreadsAreNeverHandedOutTwice) {
    hand_blocks_between_threads(memory::get_quick_allocator(64, 1, 1));
    hand_blocks_between_threads(memory::get_quick_allocator(1024, 1, 1)); // a small cache: many flushes
}

TEST(QuickAllocatorThreadCache, StatisticsCountCachedBlocksAsFree) {
    quick_allocator_impl& pool = memory::get_quick_allocator(256, 1, 1);
    const int64_t in_use = pool.get_bytes_in_use();
    const int64_t free_blocks = pool.get_free_blocks();
    std::vector<void*> blocks;
    for (int i = 0; i < 100; ++i) blocks.push_back(pool.allocate());
    EXPECT_EQ(pool.get_bytes_in_use(), in_use + 100 * 256);
    for (void* b : blocks) pool.free(b);
    EXPECT_EQ(pool.get_bytes_in_use(), in_use);
    const int64_t grown = pool.get_bytes_reserved() / int64_t(pool.get_chunk_size()) * 128;
    EXPECT_EQ(pool.get_free_blocks(), grown - in_use / 256);
    EXPECT_GE(pool.get_free_blocks(), free_blocks);
}

// A thread that keeps blocks in its cache until told to end.
struct cache_holder {
    quick_allocator_impl& pool;
    std::atomic<bool> filled{false}, end{false};
    std::thread thread;

    explicit cache_holder(quick_allocator_impl& p) : pool(p) {
        thread = std::thread([this] {
            std::vector<void*> blocks;
            for (uint32_t i = 0; i < pool.get_thread_cache_capacity(); ++i) blocks.push_back(pool.allocate());
            for (void* b : blocks) pool.free(b); // all into this thread's cache
            filled = true;
            while (!end) std::this_thread::yield();
        });
        while (!filled) std::this_thread::yield();
    }
    void finish() {
        end = true;
        thread.join();
    }
};

TEST(QuickAllocatorThreadCache, ThreadExitGivesItsBlocksBackToTheSharedList) {
    quick_allocator_impl& pool = memory::get_quick_allocator(512, 1, 1);
    cache_holder holder(pool);
    const int64_t free_blocks = pool.get_free_blocks();
    const int64_t in_use = pool.get_bytes_in_use();
    holder.finish();
    EXPECT_EQ(pool.get_free_blocks(), free_blocks) << "the exiting thread's blocks were lost";
    EXPECT_EQ(pool.get_bytes_in_use(), in_use);
    // And they are usable again: this thread can take every free block without growing.
    const int64_t reserved = pool.get_bytes_reserved();
    std::vector<void*> all;
    for (int64_t i = 0; i < free_blocks; ++i) all.push_back(pool.allocate());
    EXPECT_EQ(pool.get_bytes_reserved(), reserved);
    for (void* b : all) pool.free(b);
}

TEST(QuickAllocatorThreadCache, ReleaseKeepsChunksWhileAnotherThreadCachesBlocks) {
    quick_allocator_impl& pool = memory::get_quick_allocator(1024, 1, 1);
    cache_holder holder(pool);
    EXPECT_FALSE(pool.release_all_chunks_if_unused()) << "another thread's cache holds blocks of these chunks";
    EXPECT_GT(pool.get_bytes_reserved(), 0);
    holder.finish();

    // This thread's own cache does not hold the chunks back: the release empties it first.
    void* b = pool.allocate();
    pool.free(b);
    const bool unused = pool.get_bytes_in_use() == 0;
    EXPECT_EQ(pool.release_all_chunks_if_unused(), unused);
    if (unused) {
        EXPECT_EQ(pool.get_bytes_reserved(), 0);
    }
    auto* again = static_cast<char*>(pool.allocate()); // grows again; the sanitizer sees a stale block
    again[1023] = 1;
    pool.free(again);
}

TEST(QuickAllocator, DestroyedPoolWithBlocksOutReportsTheLeak) {
    auto* pool = new quick_allocator_impl(4096, 4, 1);
    for (int i = 0; i < 3; ++i) pool->allocate();
    ::testing::internal::CaptureStderr();
    delete pool; // the chunks are freed anyway; the leak checker would complain otherwise
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "quick_allocator_impl destructed memory still in use! size:4096 count:3\n");
}

// A table that goes while blocks of its pools are still in use (the process table when a host
// exits without closing its plug-ins) keeps those pools: the objects in their blocks stay
// valid for whatever still holds them. Pools with nothing in use go.
TEST(QuickAllocator, ATableGoingWithBlocksInUseKeepsThosePools) {
    auto* table = new memory::quick_allocator_pools();
    quick_allocator_impl& small = table->size_class(1);
    quick_allocator_impl& large = table->get(4096, 4, 1);
    auto* a = static_cast<char*>(small.allocate());
    auto* b = static_cast<char*>(large.allocate());
    table->get(8192, 4, 1).free(table->get(8192, 4, 1).allocate()); // in use no longer
    ::testing::internal::CaptureStderr();
    delete table;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "nothing is reported lost: it lives on";
    a[31] = 1; // the sanitizer sees any block whose chunk went
    b[4095] = 2;
    EXPECT_EQ(small.get_bytes_in_use(), 32);
    EXPECT_EQ(large.get_bytes_in_use(), 4096);
    small.free(a);
    large.free(b);
}

TEST(QuickAllocator, StaticAllocatorsUseTheirPools) {
    memory::static_quick_allocator<double> small;
    EXPECT_EQ(&small.pool(), &memory::get_quick_allocator(16, 1, 1));
    double* d = small.allocate(1);
    small.deallocate(d, 1);

    using page_allocator = memory::fix_size_quick_allocator<char, 4096>;
    EXPECT_EQ(page_allocator::pool().get_element_size(), 4096u);
    EXPECT_EQ(&page_allocator::pool(), &page_allocator::pool());
    char* page = page_allocator().allocate(1);
    page[4095] = 1;
    page_allocator().deallocate(page, 1);
}

struct pooled_probe {
    char bytes[48];
    CORVATH_POOLED_CLASS(pooled_probe)
};
struct bigger_probe : pooled_probe {
    char more[2000];
};

TEST(QuickAllocator, PooledClassesUseThePoolOnlyForTheirOwnSize) {
    quick_allocator_impl& pool = memory::static_quick_allocator<pooled_probe>::pool();
    const int64_t before = pool.get_bytes_in_use();
    auto* p = new pooled_probe;
    EXPECT_EQ(pool.get_bytes_in_use(), before + 64);
    auto* q = new bigger_probe; // a different size: the heap
    EXPECT_EQ(pool.get_bytes_in_use(), before + 64);
    delete q;
    delete p;
    EXPECT_EQ(pool.get_bytes_in_use(), before);
}

TEST(DynamicMemory, HeapHasNoLimitAndNoStatistics) {
    memory::dynamic_memory& heap = memory::heap_memory::instance();
    EXPECT_EQ(heap.get_max_size(), ~uint64_t(0));
    void* b = heap.allocate(1000);
    EXPECT_EQ(heap.get_bytes_in_use(), 0);
    EXPECT_EQ(heap.get_bytes_reserved(), 0);
    heap.release_unused();
    heap.free(b, 1000);
    EXPECT_EQ(&heap, &memory::heap_memory::instance());
}

} // namespace

namespace {

TEST(QuickAllocator, ReleaseIfUnusedNeverDropsAChunkUnderAnAllocation) {
    quick_allocator_impl pool(256, 4, 0);
    std::atomic<bool> done{false};
    std::atomic<int> released{0};
    std::thread releaser([&] {
        while (!done.load())
            if (pool.release_all_chunks_if_unused()) ++released;
    });
    std::vector<std::thread> users;
    for (int t = 0; t < 2; ++t)
        users.emplace_back([&] {
            for (int i = 0; i < 3000; ++i) {
                auto* b = static_cast<char*>(pool.allocate());
                b[0] = 1; // the sanitizer catches a block in a released chunk
                b[255] = 2;
                pool.free(b);
            }
        });
    for (auto& u : users) u.join();
    done = true;
    releaser.join();
    EXPECT_EQ(pool.get_bytes_in_use(), 0);
    EXPECT_TRUE(pool.release_all_chunks_if_unused());
    EXPECT_EQ(pool.get_bytes_reserved(), 0);
    void* held = pool.allocate();
    EXPECT_FALSE(pool.release_all_chunks_if_unused()) << "a pool with a block out keeps its chunks";
    pool.free(held);
}

} // namespace

namespace {

// Two owners' shares of one pool add up: topped up, the pool holds both at once, and each share
// goes with its owner or as the owner takes its blocks.
TEST(QuickAllocatorKeptBlocks, SharesAddUpAndATopUpHoldsThemAll) {
    quick_allocator_impl pool(256, 8, 0);
    memory::kept_blocks first(pool, 6);
    EXPECT_FALSE(pool.holds_kept_blocks());
    pool.top_up_kept_blocks();
    EXPECT_EQ(pool.get_free_blocks(), 8) << "one chunk holds the first share";
    {
        memory::kept_blocks second(pool, 6);
        EXPECT_EQ(pool.get_kept_blocks(), 12);
        EXPECT_FALSE(pool.holds_kept_blocks()) << "the second share is not met by the first one's blocks";
        pool.top_up_kept_blocks();
        EXPECT_EQ(pool.get_free_blocks(), 16);
        EXPECT_FALSE(pool.release_all_chunks_if_unused()) << "kept blocks keep their chunks";
    }
    EXPECT_EQ(pool.get_kept_blocks(), 6) << "a share goes with its owner";

    // An owner that counts its share down as it takes blocks leaves the rest kept.
    std::vector<void*> taken;
    for (int i = 0; i < 4; ++i) {
        taken.push_back(pool.allocate());
        first.add(-1);
    }
    EXPECT_EQ(pool.get_kept_blocks(), 2);
    EXPECT_TRUE(pool.holds_kept_blocks());
    for (void* b : taken) pool.free(b);
    first.set(0);
    EXPECT_TRUE(pool.holds_kept_blocks());
    EXPECT_TRUE(pool.release_all_chunks_if_unused());
}

} // namespace

namespace {

// An offline render's pools: the process says so before the pools grow.
class offline_render_scope {
public:
    offline_render_scope() {
        const char* value = std::getenv("OBERLUNE_OFFLINE_RENDER");
        if (value != nullptr) previous_ = value;
        had_ = value != nullptr;
        setenv("OBERLUNE_OFFLINE_RENDER", "1", 1);
    }
    ~offline_render_scope() {
        if (had_)
            setenv("OBERLUNE_OFFLINE_RENDER", previous_.c_str(), 1);
        else
            unsetenv("OBERLUNE_OFFLINE_RENDER");
    }

private:
    std::string previous_;
    bool had_ = false;
};

// Carved as they are handed out, chunks still give every block once, count what is free and in
// use as linked chunks do, take freed blocks first, and start anew after a release.
TEST(QuickAllocatorCarved, ChunksOfAnOfflineRenderGiveEveryBlockOnce) {
    offline_render_scope offline;
    quick_allocator_impl pool(40, 4, 1);
    EXPECT_TRUE(pool.carves_blocks());
    EXPECT_EQ(pool.get_free_blocks(), 4) << "blocks still to be carved count as free";
    std::vector<void*> blocks;
    for (int i = 0; i < 9; ++i) blocks.push_back(pool.allocate());
    EXPECT_EQ(pool.get_bytes_reserved(), int64_t(3 * pool.get_chunk_size()));
    EXPECT_EQ(pool.get_free_blocks(), 3);
    EXPECT_EQ(pool.get_bytes_in_use(), 9 * 40);
    EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), blocks.size());
    for (void* b : blocks) EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_EQ(static_cast<char*>(blocks[i]) - static_cast<char*>(blocks[i - 1]), 48) << "carved in order";

    pool.free(blocks[2]);
    EXPECT_EQ(pool.allocate(), blocks[2]) << "a freed block goes out before an uncarved one";
    for (void* b : blocks) pool.free(b);
    EXPECT_EQ(pool.get_free_blocks(), 12);
    EXPECT_TRUE(pool.release_all_chunks_if_unused());
    EXPECT_EQ(pool.get_free_blocks(), 0);
    void* again = pool.allocate();
    EXPECT_EQ(pool.get_bytes_reserved(), int64_t(pool.get_chunk_size()));
    EXPECT_EQ(pool.get_free_blocks(), 3);
    pool.free(again);
}

TEST(QuickAllocatorCarved, BlocksCrossingThreadsAreNeverHandedOutTwice) {
    offline_render_scope offline;
    quick_allocator_impl own(64, 64, 1);
    hand_blocks_between_threads(own);
    quick_allocator_impl topped(256, 8, 0);
    memory::kept_blocks share(topped, 20);
    topped.top_up_kept_blocks();
    EXPECT_TRUE(topped.holds_kept_blocks()) << "a top-up counts blocks still to be carved";
    share.set(0);
    hand_blocks_between_threads(topped);
}

} // namespace
