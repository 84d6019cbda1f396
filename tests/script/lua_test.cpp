// The state's allocator: room kept for the audio thread, which never goes to the heap.
#include <gtest/gtest.h>

#include "script/lua.h"

namespace {

using corvath::lua_memory;
constexpr std::size_t cap = 16u * 1024u * 1024u;

TEST(lua_memory_test, TheAudioThreadHasRoomAndNeverTheHeap) {
    lua_memory m(cap);
    m.prepare_for_realtime();
    EXPECT_GE(m.get_room(), lua_memory::reserve_floor);
    const uint64_t requests = m.get_heap_requests();
    m.set_realtime(true);
    // A string table of 4096 entries comes from the pages; a bigger block needs the heap.
    void* table = lua_memory::allocate(&m, nullptr, 0, 32 * 1024);
    EXPECT_NE(table, nullptr);
    EXPECT_EQ(lua_memory::allocate(&m, nullptr, 0, 40 * 1024), nullptr);
    lua_memory::allocate(&m, table, 32 * 1024, 0);
    EXPECT_EQ(m.get_heap_requests(), requests);
    m.set_realtime(false);
}

TEST(lua_memory_test, BigBlocksShrinkInPlaceOnTheAudioThreadAndGoBackAfterIt) {
    lua_memory m(cap);
    void* big = lua_memory::allocate(&m, nullptr, 0, 100000);
    ASSERT_NE(big, nullptr);
    const std::size_t heap = m.get_heap_bytes();
    m.set_realtime(true);
    EXPECT_EQ(lua_memory::allocate(&m, big, 100000, 50000), big);
    EXPECT_EQ(lua_memory::allocate(&m, big, 50000, 70000), nullptr);
    // Let go at the size it was taken with; the heap gets it back off the audio thread.
    lua_memory::allocate(&m, big, 50000, 0);
    EXPECT_EQ(m.get_heap_bytes(), heap - 100000);
    m.set_realtime(false);
    m.prepare_for_realtime();
}

// A script that holds much keeps room in reserve; a big block off the audio thread still gets
// what the cap allows.
TEST(lua_memory_test, SparePagesGiveWayToABigBlock) {
    constexpr std::size_t small_cap = 1024 * 1024;
    lua_memory m(small_cap);
    m.prepare_for_realtime();
    EXPECT_GT(m.get_heap_bytes(), lua_memory::page_size);
    const std::size_t size = small_cap - lua_memory::page_size - 1000;
    void* big = lua_memory::allocate(&m, nullptr, 0, size);
    EXPECT_NE(big, nullptr);
    EXPECT_LE(m.get_heap_bytes(), small_cap);
    lua_memory::allocate(&m, big, size, 0);
}

} // namespace
