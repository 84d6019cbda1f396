#include "audio/cache/paged_memory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/err/exception.h"
#include "base/memory/quick_allocator.h"

namespace {

using quendel::filez::paged_memory;

// Which pool served a request: "big", a small pool's block size, or "heap".
std::string served_by(paged_memory& memory, std::size_t bytes) {
    auto snapshot = [&] {
        std::vector<int64_t> v{memory.big_page_pool().get_bytes_in_use(), memory.get_heap_bytes()};
        for (std::size_t i = 0; i < paged_memory::small_pool_count; ++i)
            v.push_back(memory.small_pool(i).get_bytes_in_use());
        return v;
    };
    const auto before = snapshot();
    void* block = memory.allocate(bytes);
    const auto during = snapshot();
    memory.free(block, bytes);
    EXPECT_EQ(snapshot(), before) << bytes << " bytes did not go back where they came from";
    memory.release_unused(); // big-page chunks are tens of megabytes: do not keep them
    if (during[0] != before[0]) return "big";
    if (during[1] != before[1]) return "heap";
    for (std::size_t i = 0; i < paged_memory::small_pool_count; ++i)
        if (during[i + 2] != before[i + 2]) return std::to_string(memory.small_pool(i).get_element_size());
    return "none";
}

TEST(PagedMemory, RoutesEachSizeToItsPoolAndBack) {
    struct row {
        uint64_t frames;
        std::size_t bytes;
        const char* pool;
    } rows[] = {
        {24576, 49160, "big"},   {24576, 98320, "big"},  {24576, 49159, "65536"},
        {24576, 100000, "131072"}, {24576, 131073, "heap"}, {24576, 4096, "4096"},
        {24576, 4097, "8192"},   {24576, 1, "4096"},     {65536, 140000, "big"},
        {65536, 131072, "131072"}, {65536, 262161, "heap"}, {4096, 5000, "8192"},
        {4096, 8200, "big"},     {4096, 16400, "big"},   {4096, 16401, "32768"},
        {4096, 200000, "heap"},
    };
    for (const row& r : rows) {
        paged_memory memory(r.frames);
        EXPECT_EQ(served_by(memory, r.bytes), r.pool) << r.frames << " frames, " << r.bytes << " bytes";
    }
}

TEST(PagedMemory, PageGeometry) {
    paged_memory memory(24576);
    EXPECT_EQ(memory.get_page_buffer_size(), 98320u);
    EXPECT_EQ(memory.get_half_page_size(), 49160u);
    EXPECT_EQ(memory.big_page_pool().get_element_size(), 98320u);
    EXPECT_EQ(memory.big_page_pool().get_bytes_reserved(), 0) << "no chunk at start";
}

TEST(PagedMemory, HeapBlocksAreCountedInUseAndReserved) {
    paged_memory memory(24576);
    void* block = memory.allocate(131073);
    EXPECT_EQ(memory.get_heap_bytes(), 131073);
    EXPECT_GE(memory.get_bytes_in_use(), 131073);
    EXPECT_GE(memory.get_bytes_reserved(), 131073);
    memory.free(block, 131073);
    EXPECT_EQ(memory.get_heap_bytes(), 0);
}

TEST(PagedMemory, ZeroSizesAreRefusedWithTheirMessages) {
    paged_memory memory(24576);
    try {
        memory.allocate(0);
        FAIL();
    } catch (const err::runtime_error& e) {
        EXPECT_STREQ(e.what(), "paged_memory::allocate(): cannot return a memory size of 0 bytes!");
    }
    try {
        memory.free(nullptr, 0);
        FAIL();
    } catch (const err::runtime_error& e) {
        EXPECT_STREQ(e.what(), "paged_memory::free(): cannot free a memory size of 0 bytes!");
    }
}

TEST(PagedMemory, PrefillTopsUpOnlyAfterUseAndReleaseGivesItBack) {
    paged_memory memory(4096); // small pages keep the test light
    memory.prefill(1);
    EXPECT_EQ(memory.get_bytes_reserved(), 0) << "a fresh object reserves nothing";

    void* page = memory.allocate(memory.get_page_buffer_size());
    memory.prefill(1);
    auto& big = memory.big_page_pool();
    EXPECT_GE(big.get_bytes_reserved() - big.get_bytes_in_use(), int64_t(1) << 20);
    for (std::size_t i = 0; i < paged_memory::small_pool_count; ++i)
        EXPECT_GE(memory.small_pool(i).get_free_blocks(), int64_t(memory.small_pool(i).get_blocks_per_chunk()));

    memory.release_unused();
    EXPECT_GT(big.get_bytes_reserved(), 0) << "a pool with a block in use keeps its chunks";
    EXPECT_EQ(memory.small_pool(0).get_bytes_reserved(), 0);
    memory.free(page, memory.get_page_buffer_size());
    memory.release_unused();
    EXPECT_EQ(memory.get_bytes_reserved(), memory.get_heap_bytes());
    EXPECT_EQ(memory.get_bytes_reserved(), 0);
}

// A source's share of page blocks and the streaming spare of prefill add up; release_unused
// gives the spare up but keeps a pool that a source keeps a share of.
TEST(PagedMemory, PrefillKeepsItsSpareOnTopOfTheSourcesShares) {
    paged_memory memory(4096);
    auto& big = memory.big_page_pool();
    const int64_t chunk_blocks = int64_t(big.get_blocks_per_chunk());
    memory::kept_blocks share(*memory.pool_serving(memory.get_page_buffer_size()), chunk_blocks);
    big.top_up_kept_blocks();
    EXPECT_EQ(big.get_free_blocks(), chunk_blocks);
    memory.keep_spare(1); // 64 pages of 16400 bytes
    EXPECT_EQ(big.get_kept_blocks(), chunk_blocks + 64);
    EXPECT_EQ(big.get_free_blocks(), 2 * chunk_blocks) << "the spare is not met by the source's blocks";

    memory.release_unused();
    EXPECT_EQ(big.get_kept_blocks(), chunk_blocks) << "the spare went";
    EXPECT_EQ(big.get_free_blocks(), 2 * chunk_blocks) << "the source's share keeps the chunks";
    share.set(0);
    memory.release_unused();
    EXPECT_EQ(memory.get_bytes_reserved(), 0);
}

} // namespace
